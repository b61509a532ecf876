#include "framework/runtime/internet_connection_controller.h"

#include <memory>

#include "framework/runtime/coroutine_controller.h"

namespace vtx {

void InternetConnectionController::Initialize() {
  if (_isInitialized) return;
  _isInitialized = true;
  SetInternetReachability(engine::Network::InternetReachability());
  CoroutineController::StartCoroutine(PollRoutine());
}

engine::Routine InternetConnectionController::PollRoutine(engine::RoutineOf<InternetConnectionController>) {
  for (;;) {
    SetInternetReachability(engine::Network::InternetReachability());
    co_yield engine::WaitForSecondsRealtime{1.0f};
  }
}

void InternetConnectionController::SetInternetReachability(engine::NetworkReachability value) {
  if (value == _internetReachability) return;
  _internetReachability = value;
  SetHasConnection(value != engine::NetworkReachability::NotReachable);
}

void InternetConnectionController::SetHasConnection(bool value) {
  if (value == _hasConnection) return;
  _hasConnection = value;
  StatusChanged.Raise(value);
  if (_hasConnection == value) _connected.SetReady(value);
}

void InternetConnectionController::DoAfterConnectionAvailable(std::function<void()> action) {
  _connected.DoWhenReady(std::move(action));
}

void InternetConnectionController::Reset() {
  StatusChanged.Clear();
  _connected.Reset();
  _hasConnection = false;
  _internetReachability = engine::NetworkReachability::NotReachable;
  _isInitialized = false;
}

}  // namespace vtx
