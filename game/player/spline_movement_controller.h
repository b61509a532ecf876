#pragma once
// SplineMovementController: runs the character down the track. The first
// press of a level tweens the path follower up to running speed; the finish
// or the level's end tweens it back to a stop, for good.
#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {
class PathFollower;
}

namespace game {

class SplineMovementController : public engine::Behaviour {
 public:
  static inline engine::StaticEvent<SplineMovementController> MoveStarted;
  static inline engine::StaticEvent<SplineMovementController> MoveStopped;
  static inline engine::StaticEvent<SplineMovementController> GameStarted;

  // Bound in the level to the path follower's end of path.
  void OnEndReached();

  float MovementSpeed() const { return _movementSpeed; }
  engine::PathFollower* Follower() const { return _splineController.Get(); }
  bool Started() const { return _started; }

  void Start() override;
  void OnDisable() override;

  static void Reflect(engine::TypeInfo<SplineMovementController>& type);

 private:
  void StartToMove(engine::Vector2 position);
  void StopMove();
  void OnLevelComplete(bool success);
  void OnFinishReached();
  void TweenSpeed(float to);

  float _movementSpeed = 8;
  engine::Ptr<engine::PathFollower> _splineController;
  engine::TweenHandle _speedTween;
  bool _started = false;
  engine::Subscription _pointerDown, _levelCompleted, _finishReached;
};

}  // namespace game
