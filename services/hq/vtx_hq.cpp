#include "services/hq/vtx_hq.h"

#include "engine/core/game_object.h"
#include "framework/runtime/internet_connection_controller.h"
#include "services/hq/vtx_hq_controller_base.h"

namespace vtx {

void VtxHq::DoAfterInitialized(std::function<void()> action) {
  if (!action) return;
  if (_isInitialized)
    action();
  else
    _afterInitialized.push_back(std::move(action));
}

void VtxHq::SetInitialized(bool initialized) {
  _isInitialized = initialized;
  if (!initialized) return;
  auto actions = std::move(_afterInitialized);
  _afterInitialized.clear();
  for (auto& a : actions) a();
}

void VtxHq::Reset() {
  _isInitialized = false;
  _playerId = 0;
  _playerProgress.Reset();
  _afterInitialized.clear();
}

void VtxHqControllerBase::DoAfterInitialized(std::function<void()> action) {
  if (!action) return;
  if (_gateOpen)
    action();
  else
    _waiting.push_back(std::move(action));
}

void VtxHqControllerBase::Awake() {
  engine::Object::DontDestroyOnLoad(GetGameObject());
  InternetConnectionController::Initialize();
  _log.Info("start gate open");
  OpenGate();
}

void VtxHqControllerBase::OpenGate() {
  if (_gateOpen) return;
  _gateOpen = true;
  auto waiting = std::move(_waiting);
  _waiting.clear();
  for (auto& a : waiting) a();
}

void VtxHqControllerBase::Reset() {
  _gateOpen = false;
  _waiting.clear();
}

}  // namespace vtx
