#pragma once
// VtxHqControllerBase: the backend client's boot component. It survives scene
// loads, starts the connectivity monitor and owns the start gate that the game
// waits on. The exchange with HQ comes with the HQ client; until then the gate
// opens as soon as the component wakes.
#include <functional>

#include "engine/core/behaviour.h"
#include "framework/runtime/ready_latch.h"
#include "framework/runtime/vtx_log.h"

namespace vtx {

class VtxHqControllerBase : public engine::Behaviour {
 public:
  // The action runs once, after the start gate has opened (at once if it has).
  static void DoAfterInitialized(std::function<void()> action);
  static bool IsGateOpen() { return _gate.IsReady(); }

  void Awake() override;

  static void Reset();  // tests

 private:
  static void OpenGate();

  static inline ReadyLatch _gate;
  VtxLog _log{"VtxHqControllerBase", DebugLevels::Info};
};

}  // namespace vtx
