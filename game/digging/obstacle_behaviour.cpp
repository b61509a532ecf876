/*
 * Chooses one model per obstacle and carries it through its stages. Awake hides the candidates and
 * picks one; a touch by the ball then either fails the level, for a rock, or puts the item on the
 * ball. From there two flags steer Update: `isOnBall` pins the model to a point on the ball, and
 * `isTrackActivated` watches its body until it rests. The cart stage needs `TData` filled along
 * with its flag. The ball, the list of carried items and the highest resting position are shared
 * through the ShovelController.
 */
#include "game/digging/obstacle_behaviour.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "game/digging/shovel_controller.h"
#include "game/digging/soil_ball_behaviour.h"
#include "game/flow/level_behaviour.h"
#include "game/player/player_rig_controller.h"

namespace game {

// Stamps the current time, so build it at the moment the watch should begin.
ObstacleBehaviour::TrackData::TrackData(engine::Rigidbody* rb) : RB(rb), T(engine::Time::GetTime()) {}

void ObstacleBehaviour::Reflect(engine::TypeInfo<ObstacleBehaviour>& type) {
  type.Field("isFailObject", &ObstacleBehaviour::isFailObject);
  type.Field("_itemList", &ObstacleBehaviour::_itemList);
  type.Field("_rockList", &ObstacleBehaviour::_rockList);
}

engine::Transform* ObstacleBehaviour::ItemTransform() const {
  return Item.ItemModel ? Item.ItemModel->GetTransform() : nullptr;
}

void ObstacleBehaviour::Awake() {
  // Its own transform stands for "no attach point yet"; UpdateObsticlePositionOnBall tests for
  // exactly this value.
  _spherePointTransform = GetTransform();
  _levelBehaviour = GetComponentInParent<DhLevelBehaviour>();
  _shovelController = ShovelController::Instance();

  const auto& candidates = isFailObject ? _rockList : _itemList;
  // Both lists are hidden before the early return, so an obstacle with nothing to choose from
  // shows nothing.
  for (const auto& list : {&_itemList, &_rockList})
    for (const auto& item : *list)
      if (item.ItemModel) item.ItemModel->SetActive(false);
  if (candidates.empty() || !candidates.front().ItemModel) return;
  // A rock takes one random draw and a collectible four; changing that shifts the results of later
  // draws from the same sequence.
  Item = candidates[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
  if (!Item.ItemModel) return;
  engine::Transform* model = Item.ItemModel->GetTransform();
  ItemDefaultRotation = model->LocalEulerAngles();
  _home = model->Parent();
  Rigidbody = Item.ItemModel->GetComponent<engine::Rigidbody>();
  Collider = Item.ItemModel->GetComponent<engine::BoxCollider>();
  Item.ItemModel->SetActive(true);
  if (!isFailObject) {
    // Collectibles lie at a slant, each its own; rocks stand as authored.
    model->Rotate({engine::Random::Range(-30.0f, 31.0f), 0, 0});
    model->Rotate({0, engine::Random::Range(-30.0f, 31.0f), 0});
    model->Rotate({0, 0, engine::Random::Range(-30.0f, 31.0f)});
  }
}

void ObstacleBehaviour::OnEnable() {
  _soilBallTriggered = SoilBallBehaviour::SoilBallTriggered.Subscribe(this, &ObstacleBehaviour::OnSoilBallTriggered);
}

void ObstacleBehaviour::OnDisable() { _soilBallTriggered.Reset(); }

void ObstacleBehaviour::OnSoilBallTriggered(SoilBallBehaviour*, engine::Transform* touched) {
  // The event is static and reaches each enabled obstacle, so the touched transform decides whose
  // item was hit.
  if (!touched || touched != ItemTransform()) return;
  if (isFailObject) {
    if (auto* rig = PlayerRigController::Instance()) rig->ChangeRigState(RigState::Throw, false);
    if (_levelBehaviour) _levelBehaviour->LevelComplete(false, 0);
    return;
  }
  // An item riding the ball passes in and out of its trigger as the ball
  // rolls: it is on the ball once, and counted once in the cart.
  // Nor is one picked up again once thrown: it flies past the next ball.
  if (isOnBall || !_home || ItemTransform()->Parent() != _home.Get()) return;
  OnBallCollision();
}

float ObstacleBehaviour::PickupPitch(int combo) {
  // Up a major scale, one step per item on the ball, to an octave and a fifth.
  static constexpr int kSteps[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19};
  constexpr int kLast = static_cast<int>(std::size(kSteps)) - 1;
  // Clamped at both ends: a combo of 1 or less plays at pitch 1, the 8th item at 2 (an octave),
  // and the 12th and later ones at about 3.
  const int step = kSteps[std::clamp(combo - 1, 0, kLast)];
  return std::exp2(static_cast<float>(step) / 12.0f);
}

void ObstacleBehaviour::OnBallCollision() {
  if (!_shovelController) _shovelController = ShovelController::Instance();
  SoilBallBehaviour* ball = _shovelController ? _shovelController->CurrentSoilBall.Get() : nullptr;
  if (!ball || !ball->MainParent) return;
  // Set only once a ball is known to be there, so a touch that fails the check above can be tried
  // again.
  isOnBall = true;
  _shovelController->ItemsOnBall.push_back(this);
  // The item is already in the list, so the first one gives a combo of 1.
  engine::Audio::Play("pickup", 1.0f, PickupPitch(static_cast<int>(_shovelController->ItemsOnBall.size())));
  GetTransform()->SetParent(ball->MainParent.Get());
}

void ObstacleBehaviour::Update() {
  if (isOnBall) UpdateObsticlePositionOnBall();
  if (isTrackActivated) TrackInCart();
}

void ObstacleBehaviour::UpdateObsticlePositionOnBall() {
  engine::Transform* model = ItemTransform();
  SoilBallBehaviour* ball = _shovelController ? _shovelController->CurrentSoilBall.Get() : nullptr;
  if (!model) return;
  // True until an attach point has been taken, so each item takes just one. If the ball has none
  // to give, nothing changes and the next frame asks again.
  if (_spherePointTransform.Get() == GetTransform()) {
    engine::Transform* point = ball ? ball->TakeAttachPoint() : nullptr;
    if (!point) return;
    _spherePointTransform = point;
    // This takes the model away from `_home`, which is what later stops a thrown item from being
    // picked up again.
    model->SetParent(ball->MainParent.Get());
  }
  if (_spherePointTransform) model->SetPosition(_spherePointTransform->Position());
}

void ObstacleBehaviour::TrackInCart() {
  engine::Rigidbody* rb = TData.RB.Get();
  if (!rb) {
    isTrackActivated = false;
    return;
  }
  // The time counts from the stamp in `TData`, not from when the item came to rest: stamped at 20
  // s and still by 22 s, it is settled just after 25 s.
  if (rb->Velocity().Magnitude() >= 0.1f || engine::Time::GetTime() - TData.T <= 5.0f) return;
  engine::Transform* model = ItemTransform();
  // The recorded height only rises, so listeners hear of an item only when it rests above the
  // earlier ones.
  if (_shovelController && model && _shovelController->HighestObstaclePosition.y < model->Position().y) {
    _shovelController->HighestObstaclePosition = model->Position();
    HighestObstacleChanged.Raise(model);
  }
  // Kinematic bodies ignore forces and contacts, so items landing later cannot push this one.
  rb->SetIsKinematic(true);
  isTrackActivated = false;
}

}  // namespace game
