/*
 * Turns polled reachability into a connected flag and announces its flips. Each reading goes
 * through SetInternetReachability, which drops repeats, then SetHasConnection, which drops moves
 * from one kind of network to another. A real flip reaches StatusChanged first and the waiting
 * actions after it.
 */
#include "framework/runtime/internet_connection_controller.h"

#include <memory>

#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/vtx_context.h"

namespace vtx {
namespace {
InternetConnectionState& State() { return Context::Current().Get<InternetConnectionState>(); }
}  // namespace

void InternetConnectionController::Initialize() {
  auto& state = State();
  if (state.isInitialized) return;
  // Set before the first reading, so a StatusChanged handler that calls Initialize again returns
  // above and starts no second routine.
  state.isInitialized = true;
  SetInternetReachability(engine::Network::InternetReachability());
  CoroutineController::StartCoroutine(PollRoutine());
}

bool InternetConnectionController::HasConnection() { return State().hasConnection; }

engine::Routine InternetConnectionController::PollRoutine(engine::RoutineOf<InternetConnectionController>) {
  for (;;) {
    SetInternetReachability(engine::Network::InternetReachability());
    co_yield engine::WaitForSecondsRealtime{1.0f};
  }
}

void InternetConnectionController::SetInternetReachability(engine::NetworkReachability value) {
  auto& state = State();
  if (value == state.internetReachability) return;
  state.internetReachability = value;
  SetHasConnection(value != engine::NetworkReachability::NotReachable);
}

void InternetConnectionController::SetHasConnection(bool value) {
  if (value == State().hasConnection) return;
  // Stored before the event, so handlers that ask HasConnection get the new answer.
  State().hasConnection = value;
  StatusChanged.Raise(value);
  // A handler may have flipped it back (or reset the context) meanwhile.
  auto& state = State();
  if (state.hasConnection == value) state.connected.SetReady(value);
}

void InternetConnectionController::DoAfterConnectionAvailable(std::function<void()> action) {
  State().connected.DoWhenReady(std::move(action));
}

}  // namespace vtx
