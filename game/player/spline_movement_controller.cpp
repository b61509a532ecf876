/*
 * Starts and stops the run by tweening the path follower's speed, and tells the rest of the game
 * through static events. The first press starts it; level completion or the finish stops it.
 * Reaching the end of the path switches the follower off and drops the subscriptions, so later
 * events no longer reach this object.
 */
#include "game/player/spline_movement_controller.h"

#include "engine/core/game_object.h"
#include "engine/path/path_follower.h"
#include "game/flow/level_behaviour.h"
#include "game/input/input_controller.h"
#include "game/player/player_behaviour.h"
#include "game/tutorial/tutorial_controller.h"

namespace game {

void SplineMovementController::Reflect(engine::TypeInfo<SplineMovementController>& type) {
  type.Field("_movementSpeed", &SplineMovementController::_movementSpeed);
  type.Method("OnEndReached", &SplineMovementController::OnEndReached);
}

void SplineMovementController::Start() {
  _splineController = GetGameObject()->GetComponent<engine::PathFollower>();
  // Looked up quietly: a level played without the boot scene has no hints.
  // A level restarted before its first tap finds the same hint still
  // waiting for that tap, and leaves it showing.
  auto* tutorials = GetGameObject()->GetWorld()->FindObjectOfType<TutorialController>();
  // The hint is played only when no other is active, so a waiting one is not started over.
  if (tutorials && !tutorials->ActiveTutorial()) tutorials->Play(TutorialType::Tap, nullptr, "Tap To Start", 1);
  _pointerDown = InputController::PointerDown.Subscribe(this, &SplineMovementController::StartToMove);
  _levelCompleted = DhLevelBehaviour::LevelCompleted.Subscribe(this, &SplineMovementController::OnLevelComplete);
  _finishReached = PlayerBehaviour::FinishReached.Subscribe(this, &SplineMovementController::OnFinishReached);
}

void SplineMovementController::OnDisable() {
  _pointerDown.Reset();
  _levelCompleted.Reset();
  _finishReached.Reset();
  _speedTween.Kill();
}

void SplineMovementController::TweenSpeed(float to) {
  // One speed tween at a time: two would write different speeds to the same follower.
  _speedTween.Kill();
  engine::Ptr<engine::PathFollower> follower = _splineController;
  if (!follower) return;
  // Starts from the follower's present speed, so a stop during the run-up slows down from there
  // without a jump.
  _speedTween = engine::TweenValue<float>([follower] { return follower ? follower->Speed() : 0.0f; },
                                          [follower](float v) {
                                            if (follower) follower->SetSpeed(v);
                                          },
                                          to, 0.5f)
                    .ForTarget(this);
}

void SplineMovementController::StartToMove(engine::Vector2) {
  // Later presses only change the pose: the run starts once per level.
  _pointerDown.Reset();
  _started = true;
  MoveStarted.Raise();
  TweenSpeed(_movementSpeed);
  GameStarted.Raise();
}

void SplineMovementController::StopMove() {
  MoveStopped.Raise();
  TweenSpeed(0);
}

// Won or lost, the runner stops the same way.
void SplineMovementController::OnLevelComplete(bool) { StopMove(); }

void SplineMovementController::OnFinishReached() {
  // At the finish the speed drops to 0 at once, with no half-second slowdown; the run-up tween
  // goes first or it would raise the speed again. StopMove then raises the event.
  _speedTween.Kill();
  if (_splineController) _splineController->SetSpeed(0);
  StopMove();
}

void SplineMovementController::OnEndReached() {
  if (_splineController) _splineController->SetEnabled(false);
  _pointerDown.Reset();
  _levelCompleted.Reset();
  _finishReached.Reset();
}

}  // namespace game
