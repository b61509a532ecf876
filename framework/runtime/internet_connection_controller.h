#pragma once
// InternetConnectionController: the connectivity monitor. Once initialised it
// polls the engine's reachability every second of real time and raises
// StatusChanged on every flip. Any network counts as a connection.
#include <functional>

#include "engine/core/event.h"
#include "engine/platform/network.h"
#include "engine/routine/routine.h"
#include "framework/runtime/ready_latch.h"
#include "framework/runtime/vtx_log.h"

namespace vtx {

class InternetConnectionController {
 public:
  static inline engine::Event<bool> StatusChanged;
  static inline VtxLog Log{"InternetConnectionController", DebugLevels::Info};

  static void Initialize();
  static bool HasConnection() { return _hasConnection; }
  static void DoAfterConnectionAvailable(std::function<void()> action);

  static void Reset();  // tests

 private:
  static void SetInternetReachability(engine::NetworkReachability value);
  static void SetHasConnection(bool value);
  static engine::Routine PollRoutine(engine::RoutineOf<InternetConnectionController> = {});

  static inline bool _hasConnection = false;
  static inline ReadyLatch _connected;  // follows _hasConnection, after StatusChanged
  static inline engine::NetworkReachability _internetReachability = engine::NetworkReachability::NotReachable;
  static inline bool _isInitialized = false;
};

}  // namespace vtx
