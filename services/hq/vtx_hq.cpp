#include "services/hq/vtx_hq.h"

#include "engine/core/game_object.h"
#include "framework/runtime/internet_connection_controller.h"
#include "services/hq/vtx_hq_controller_base.h"

namespace vtx {

void VtxHq::DoAfterInitialized(std::function<void()> action) { _initialized.DoWhenReady(std::move(action)); }

void VtxHq::SetInitialized(bool initialized) { _initialized.SetReady(initialized); }

void VtxHq::Reset() {
  _initialized.Reset();
  _playerId = 0;
  _playerProgress.Reset();
}

void VtxHqControllerBase::DoAfterInitialized(std::function<void()> action) { _gate.DoWhenReady(std::move(action)); }

void VtxHqControllerBase::Awake() {
  engine::Object::DontDestroyOnLoad(GetGameObject());
  InternetConnectionController::Initialize();
  _log.Info("start gate open");
  OpenGate();
}

void VtxHqControllerBase::OpenGate() {
  if (!_gate.IsReady()) _gate.SetReady(true);
}

void VtxHqControllerBase::Reset() { _gate.Reset(); }

}  // namespace vtx
