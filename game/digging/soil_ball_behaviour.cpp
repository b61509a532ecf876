/*
 * Runs a soil ball from creation to burst, with _isActive gating growth, rolling, touch reports
 * and the burst itself. While active, Update scales the model and moves the parent, attachment
 * points and trigger to match. Touches are only announced through SoilBallTriggered; sticking an
 * item on is left to listeners. Releasing the finger calls Burst alone, while the finish and a
 * lost level go through ReleaseItems, which also frees the attached items.
 */
#include "game/digging/soil_ball_behaviour.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "framework/runtime/coroutine_controller.h"
#include "game/digging/fragments.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/digging/shovel_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/input/input_controller.h"
#include "game/player/player_behaviour.h"

namespace game {

void SoilBallBehaviour::Reflect(engine::TypeInfo<SoilBallBehaviour>& type) {
  type.Field("BallModel", &SoilBallBehaviour::BallModel);
  type.Field("MainParent", &SoilBallBehaviour::MainParent);
  type.Field("AttachPoints", &SoilBallBehaviour::AttachPoints);
  type.Field("_maxScale", &SoilBallBehaviour::_maxScale);
  type.Field("_scaleIncreaseMultiply", &SoilBallBehaviour::_scaleIncreaseMultiply);
  type.Field("_rotateSpeed", &SoilBallBehaviour::_rotateSpeed);
  type.Field("_fracturedSoilBall", &SoilBallBehaviour::_fracturedSoilBall);
  type.Field("_trigger", &SoilBallBehaviour::_trigger);
  type.Method("CreateRandomPoint", &SoilBallBehaviour::CreateRandomPoint);
}

void SoilBallBehaviour::Awake() {
  _shovelController = ShovelController::Instance();
  _levelBehaviour = GetComponentInParent<DhLevelBehaviour>();
  if (auto* player = PlayerBehaviour::Instance()) _character = player->GetTransform();
}

void SoilBallBehaviour::OnEnable() {
  _isActive = true;
  _pointerUp = InputController::PointerUp.Subscribe(this, &SoilBallBehaviour::OnPointerUp);
  _finishReached = PlayerBehaviour::FinishReached.Subscribe(this, &SoilBallBehaviour::OnFinishReached);
  _levelCompleted = DhLevelBehaviour::LevelCompleted.Subscribe(this, &SoilBallBehaviour::OnLevelComplete);
}

void SoilBallBehaviour::Start() {
  if (_shovelController) _shovelController->CurrentSoilBall = this;
}

void SoilBallBehaviour::OnDisable() {
  _pointerUp.Reset();
  _finishReached.Reset();
  _levelCompleted.Reset();
}

engine::Transform* SoilBallBehaviour::TakeAttachPoint() {
  // Callers must handle null, which means there are no attachment points. Otherwise the points are
  // used in rotation, so with more items than points the first ones come round again.
  if (!AttachPoints || AttachPoints->ChildCount() == 0) return nullptr;
  engine::Transform* point = AttachPoints->GetChild(0);
  point->SetAsLastSibling();
  return point;
}

void SoilBallBehaviour::CreateRandomPoint() {
  engine::Transform* parent = AttachPoints ? AttachPoints.Get() : GetTransform();
  for (int i = 0; i < 100; ++i) {
    engine::GameObject* point = GetGameObject()->GetWorld()->CreateGameObject("Point");
    point->GetTransform()->SetParent(parent, false);
    // Distance 0.5 equals the trigger's radius at scale 1. Update scales AttachPoints by the same
    // factor as that radius, so the two stay equal as the ball grows.
    point->GetTransform()->SetLocalPosition(engine::Random::OnUnitSphere() * 0.5f);
    point->GetTransform()->SetLocalScale(engine::Vector3::One() * 0.1f);
  }
}

void SoilBallBehaviour::Update() {
  if (!_isActive || !BallModel || !MainParent) return;
  float dt = engine::Time::DeltaTime();
  engine::Vector3 scale = BallModel->LocalScale();
  // The limit is tested before the step, so the last step may end slightly above _maxScale, after
  // which the size stays fixed. With the default values, growing from 1 to 2.2 at 0.8 per second
  // takes 1.5 seconds.
  if (scale.x < _maxScale) {
    scale = scale + engine::Vector3::One() * (dt * _scaleIncreaseMultiply);
    BallModel->SetLocalScale(scale);
    engine::Vector3 p = BallModel->LocalPosition();
    // These offsets all derive from the new scale and must change together. At scale 2 the model
    // sits at y = -1, MainParent at (0, 0.7, 0.7), and the trigger has radius 1 and centre (0, 1,
    // 0).
    BallModel->SetLocalPosition({p.x, -0.5f * scale.y, p.z});
    float s = scale.x;
    MainParent->SetLocalPosition({0, 0.35f * s, 0.35f * s});
    if (AttachPoints) AttachPoints->SetLocalScale(engine::Vector3::One() * s);
    if (_trigger) {
      _trigger->SetRadius(0.5f * s);
      _trigger->SetCenter({0, 0.5f * s, 0});
    }
  }
  // MainParent keeps turning, so the character's right direction is converted into its local space
  // every frame; a fixed local axis would not follow the character when it changes heading.
  engine::Vector3 axis = _character ? MainParent->InverseTransformDirection(_character->Right()) : engine::Vector3::Right();
  MainParent->Rotate(axis * (dt * _rotateSpeed));
}

void SoilBallBehaviour::OnTriggerEnter(engine::Collider& other) {
  if (!_isActive || !other.GetGameObject()->CompareTag("Obstacle")) return;
  SoilBallTriggered.Raise(this, other.GetTransform());
}

void SoilBallBehaviour::OnPointerUp() { Burst(); }

void SoilBallBehaviour::Burst() {
  // Several events can end the same ball, such as a release followed by the finish. Clearing the
  // flag at once means the fragments are launched only one time.
  if (!_isActive) return;
  _isActive = false;
  if (BallModel) BallModel->GetGameObject()->SetActive(false);
  if (_trigger) _trigger->SetEnabled(false);
  engine::GameObject* fractured = _fracturedSoilBall.Get();
  if (!fractured) return;
  // The pieces take the size the ball had reached, so a small ball does not break into full-sized
  // fragments.
  if (BallModel) fractured->GetTransform()->SetLocalScale(BallModel->LocalScale());
  if (_levelBehaviour) fractured->GetTransform()->SetParent(_levelBehaviour->GetTransform());
  GiveFragmentsBodies(fractured);
  fractured->SetActive(true);
  engine::Vector3 forward = _character ? _character->Forward() : engine::Vector3::Forward();
  engine::Vector3 push = (engine::Vector3::Up() + forward * 4.0f) * (engine::Time::DeltaTime() * 100.0f);
  std::vector<engine::Rigidbody*> bodies;
  fractured->CollectInChildren(bodies, false);
  for (auto* body : bodies) body->AddImpulse(push);
  // The delayed call holds a handle rather than an address, because the level and its fragments
  // may be destroyed within the five seconds.
  engine::Ptr<engine::GameObject> shown = fractured;
  vtx::CoroutineController::DoAfterGivenTime(5.0f, [shown] {
    if (shown) shown->SetActive(false);
  });
}

void SoilBallBehaviour::ReleaseItems() {
  // If the ball has already burst, this call does nothing, but the loop below still runs and frees
  // items left under MainParent.
  Burst();
  if (MainParent) {
    std::vector<ObstacleBehaviour*> obstacles;
    MainParent->GetGameObject()->CollectInChildren(obstacles, false);
    for (auto* obstacle : obstacles) {
      obstacle->isOnBall = false;
      // Leaving the kinematic state hands the item's movement back to the physics simulation.
      if (obstacle->Rigidbody) obstacle->Rigidbody->SetIsKinematic(false);
    }
  }
  _isActive = false;
}

void SoilBallBehaviour::OnFinishReached() { ReleaseItems(); }

void SoilBallBehaviour::OnLevelComplete(bool isSuccess) {
  // A won level leaves the ball and its items as they are.
  if (!isSuccess) ReleaseItems();
}

}  // namespace game
