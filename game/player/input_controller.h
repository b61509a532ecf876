#pragma once
// InputController: turns touches into the game's input events while the level
// has input switched on.
#include "framework/runtime/singleton_behaviour.h"

namespace game {

class InputController : public vtx::SingletonBehaviour<InputController> {
 public:
  void Toggle(bool on) { _active = on; }
  bool IsActive() const { return _active; }

 protected:
  void OnAwake() override {}

 private:
  bool _active = false;
};

}  // namespace game
