#pragma once
// SoilBallBehaviour: one soil ball. It grows and rolls while the finger is
// down, reports the obstacles it touches, and bursts into its fragments on
// the release, at the finish or when the level is lost.
#include <vector>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "game/digging/obstacle_list.h"

namespace engine {
class GameObject;
class SphereCollider;
class Transform;
}  // namespace engine

namespace game {

class DhLevelBehaviour;
class ObstacleBehaviour;
class ShovelController;

class SoilBallBehaviour : public engine::Behaviour {
 public:
  static inline engine::StaticEvent<SoilBallBehaviour, SoilBallBehaviour*, engine::Transform*> SoilBallTriggered;

  engine::Ptr<engine::Transform> BallModel;
  engine::Ptr<engine::Transform> MainParent;
  engine::Ptr<engine::Transform> AttachPoints;  // the attachment points, scaled with the ball
  ObstacleList Obstacles;

  bool IsActive() const { return _isActive; }
  // The next attachment point in turn: the first, which then moves to the back.
  engine::Transform* TakeAttachPoint();
  // Authoring: 100 small markers at random points of a sphere of radius 0.5.
  void CreateRandomPoint();
  void Burst();

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  static void Reflect(engine::TypeInfo<SoilBallBehaviour>& type);

 private:
  void OnPointerUp();
  void OnFinishReached();
  void OnLevelComplete(bool isSuccess);
  void ReleaseItems();

  float _maxScale = 2.2f;
  float _scaleIncreaseMultiply = 0.8f;
  float _rotateSpeed = 360;
  engine::Ptr<engine::GameObject> _fracturedSoilBall;
  engine::Ptr<engine::SphereCollider> _trigger;
  engine::Ptr<ShovelController> _shovelController;
  engine::Ptr<DhLevelBehaviour> _levelBehaviour;
  engine::Ptr<engine::Transform> _character;
  bool _isActive = false;
  engine::Subscription _pointerUp, _finishReached, _levelCompleted;
};

}  // namespace game
