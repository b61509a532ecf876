#include "game/flow/crossfade_behaviour.h"

#include "engine/core/debug.h"

namespace game {

void CrossfadeBehaviour::BeginTransition(std::function<void()> transitionActiveCallback) {
  engine::Debug::Log("Begin TRANSITION");
  if (transitionActiveCallback) transitionActiveCallback();
}

void CrossfadeBehaviour::EndTransition(std::function<void()> transitionCompleteCallback) {
  engine::Debug::Log("End TRANSITION");
  if (transitionCompleteCallback) transitionCompleteCallback();
}

}  // namespace game
