/*
 * Links touch input and the finish trigger to the rest of the level. A press asks the rig for the
 * mine pose and a release is raised again as this class's own event. Touching the finish starts
 * the throw, switches input off, announces the finish and then shows the finish camera.
 */
#include "game/player/player_behaviour.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "game/input/input_controller.h"
#include "game/player/player_rig_controller.h"

namespace game {

void PlayerBehaviour::Reflect(engine::TypeInfo<PlayerBehaviour>& type) {
  type.Field("_finishCam", &PlayerBehaviour::_finishCam);
}

void PlayerBehaviour::OnAwake() {
  _pointerDown = InputController::PointerDown.Subscribe(this, &PlayerBehaviour::OnPointerDown);
  _pointerUp = InputController::PointerUp.Subscribe(this, &PlayerBehaviour::OnPointerUp);
}

void PlayerBehaviour::OnDisable() {
  _pointerDown.Reset();
  _pointerUp.Reset();
}

void PlayerBehaviour::OnPointerDown(engine::Vector2) {
  if (auto* rig = PlayerRigController::Instance()) rig->ChangeRigState(RigState::Mine, false);
}

void PlayerBehaviour::OnPointerUp() { OnTouchRelease.Raise(); }

void PlayerBehaviour::OnTriggerEnter(engine::Collider& other) {
  // The flag is set before anything else happens, so a second finish contact cannot end the run
  // twice.
  if (_finished || !other.GetGameObject()->CompareTag("Finish")) return;
  _finished = true;
  if (auto* rig = PlayerRigController::Instance()) rig->ChangeRigState(RigState::Throw, false);
  if (auto* input = InputController::Instance()) input->Toggle(false);
  FinishReached.Raise();
  if (_finishCam) _finishCam->SetActive(true);
}

}  // namespace game
