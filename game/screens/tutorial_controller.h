#pragma once
// TutorialController: the tap, drag and hold hints.
#include "framework/runtime/singleton_behaviour.h"

namespace game {

class TutorialController : public vtx::SingletonBehaviour<TutorialController> {
 public:
  // Any hint still showing disappears.
  void StopActiveTutorial() {}

 protected:
  void OnAwake() override {}
};

}  // namespace game
