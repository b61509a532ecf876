#pragma once
// CommonUiStarter: the boot scene's hook that starts the common UI wiring as
// the scene wakes, before HQ or the consent controller can raise anything.
#include "engine/core/behaviour.h"

namespace engine {
template <class T>
class TypeInfo;
}

namespace game {

class CommonUiStarter : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<CommonUiStarter>& t);
  void Awake() override;
};

}  // namespace game
