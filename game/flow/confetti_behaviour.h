#pragma once
// ConfettiBehaviour: timed batches of confetti effects when a level is won.
#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace game {

class ConfettiBehaviour : public engine::Behaviour {
 public:
  static inline engine::Event<> LaunchBegin;
  static inline engine::Event<> LaunchEnd;
  static bool SceneHasConfetti() { return LaunchBegin.HasListeners(); }
  // Every enabled confetti component restarts its sequence.
  static void Launch() { LaunchBegin.Raise(); }
};

}  // namespace game
