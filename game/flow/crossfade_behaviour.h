#pragma once
// CrossfadeBehaviour: the full-screen fade that covers the screen while a
// level is replaced.
#include <functional>

#include "framework/runtime/singleton_behaviour.h"

namespace game {

class CrossfadeBehaviour : public vtx::SingletonBehaviour<CrossfadeBehaviour> {
 public:
  // Covers the screen, then runs the callback.
  void BeginTransition(std::function<void()> transitionActiveCallback);
  // Uncovers it, then runs the callback.
  void EndTransition(std::function<void()> transitionCompleteCallback);

 protected:
  void OnAwake() override {}
};

}  // namespace game
