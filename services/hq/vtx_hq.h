#pragma once
// VtxHq: the static facade of the backend client.
#include <cstdint>
#include <functional>

#include "framework/runtime/ready_latch.h"
#include "services/hq/vtx_hq_player_progress.h"

namespace vtx {

class VtxHq {
 public:
  static bool IsInitialized() { return _initialized.IsReady(); }
  static std::int64_t PlayerId() { return _playerId; }
  static VtxHqPlayerProgress& PlayerProgress() { return _playerProgress; }
  // Runs the action once HQ has initialised (at once if it has).
  static void DoAfterInitialized(std::function<void()> action);

  static void Reset();  // tests

 private:
  friend class VtxHqControllerBase;
  static void SetInitialized(bool initialized);

  static inline ReadyLatch _initialized;
  static inline std::int64_t _playerId = 0;
  static inline VtxHqPlayerProgress _playerProgress;
};

}  // namespace vtx
