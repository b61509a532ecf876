/*
 * Runs one dig cycle per touch: a press creates a ball at the spawn point, and the release hands
 * the collected items over and picks the rig's next state. ItemsOnBall is the state shared with
 * the rest of the game; it is filled elsewhere during the hold and emptied here.
 */
#include "game/digging/shovel_controller.h"

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/digging/soil_ball_behaviour.h"
#include "game/input/input_controller.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_rig_controller.h"

namespace game {

void ShovelController::Reflect(engine::TypeInfo<ShovelController>& type) {
  type.Field("_soilBallPrefab", &ShovelController::_soilBallPrefab);
  type.Field("_soilBallSpawnPoint", &ShovelController::_soilBallSpawnPoint);
  type.Field("ShovelParent", &ShovelController::ShovelParent);
  type.Field("CartParentOffset", &ShovelController::CartParentOffset);
}

void ShovelController::OnEnable() {
  _pointerDown = InputController::PointerDown.Subscribe(this, &ShovelController::OnPointerDown);
  _touchRelease = PlayerBehaviour::OnTouchRelease.Subscribe(this, &ShovelController::OnTouchRelease);
}

void ShovelController::OnDisable() {
  _pointerDown.Reset();
  _touchRelease.Reset();
}

void ShovelController::OnPointerDown(engine::Vector2) {
  if (!_soilBallPrefab || !_soilBallSpawnPoint) return;
  engine::GameObject* ball = engine::Resources::Instantiate(_soilBallPrefab, _soilBallSpawnPoint.Get());
  if (!ball) return;
  engine::Audio::Play("dig");
  // A zero local pose puts the ball exactly on its parent's origin, facing the same way.
  ball->GetTransform()->SetLocalPosition({0, 0, 0});
  ball->GetTransform()->SetLocalRotation(engine::Quaternion::Identity());
  // The ball registers itself when it starts; items touched before then
  // (the same frame) find it here already.
  if (auto* behaviour = ball->GetComponent<SoilBallBehaviour>()) CurrentSoilBall = behaviour;
}

void ShovelController::OnTouchRelease() {
  RigState next = RigState::Idle;
  if (!ItemsOnBall.empty()) {
    engine::Audio::Play("throw");
    // Live builds a temporary vector that lasts only until Raise returns, so a listener that needs
    // the items later must copy them. Clearing comes afterwards because the snapshot is taken from
    // this list.
    SendItemsToCart.Raise(ItemsOnBall.Live());
    ItemsOnBall.clear();
    next = RigState::Throw;
  }
  if (auto* rig = PlayerRigController::Instance()) rig->ChangeRigState(next, false);
}

}  // namespace game
