/*
 * Drives the character's animator from the static movement events. While enabled it holds two
 * subscriptions, one turning a started move into the run state and one turning a stopped move into
 * idle. Digging is a one-off trigger that leaves this state as it is.
 */
#include "game/player/player_animation_controller.h"

#include "engine/anim/animator.h"
#include "game/player/spline_movement_controller.h"

namespace game {

void PlayerAnimationController::Reflect(engine::TypeInfo<PlayerAnimationController>& type) {
  type.Field("_animator", &PlayerAnimationController::_animator);
}

void PlayerAnimationController::OnEnable() {
  _moveStarted = SplineMovementController::MoveStarted.Subscribe([this] { ChangeState(AnimationState::Run); });
  _moveStopped = SplineMovementController::MoveStopped.Subscribe([this] { ChangeState(AnimationState::Idle); });
}

void PlayerAnimationController::OnDisable() {
  _moveStarted.Reset();
  _moveStopped.Reset();
}

void PlayerAnimationController::ChangeState(AnimationState state) {
  // The enum's number is what the animator receives, so Idle must stay 0 and Run 1 to match its
  // "State" parameter.
  if (_animator) _animator->SetInteger("State", static_cast<int>(state));
}

void PlayerAnimationController::PlayAnimation(AnimationType type) {
  if (!_animator) return;
  switch (type) {
    case AnimationType::Dig: _animator->SetTrigger("Dig"); break;
  }
}

}  // namespace game
