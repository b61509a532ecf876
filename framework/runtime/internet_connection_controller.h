#pragma once
// InternetConnectionController: the connectivity monitor. Once initialised it
// polls the engine's reachability every second of real time and raises
// StatusChanged on every flip. Any network counts as a connection. Its state
// is the current context's (InternetConnectionState).
#include <functional>

#include "engine/core/event.h"
#include "engine/platform/network.h"
#include "engine/routine/routine.h"
#include "framework/runtime/ready_latch.h"
#include "framework/runtime/vtx_log.h"

namespace vtx {

class InternetConnectionController {
 public:
  static inline engine::StaticEvent<InternetConnectionController, bool> StatusChanged;

  static void Initialize();
  static bool HasConnection();
  static void DoAfterConnectionAvailable(std::function<void()> action);

 private:
  static void SetInternetReachability(engine::NetworkReachability value);
  static void SetHasConnection(bool value);
  static engine::Routine PollRoutine(engine::RoutineOf<InternetConnectionController> = {});
};

struct InternetConnectionState {
  bool hasConnection = false;
  ReadyLatch connected;  // follows hasConnection, after StatusChanged
  engine::NetworkReachability internetReachability = engine::NetworkReachability::NotReachable;
  bool isInitialized = false;
  VtxLog log{"InternetConnectionController", DebugLevels::Info};
};

}  // namespace vtx
