#pragma once
// VtxFacebookController: starts the social network's SDK and tells it whether
// advertiser tracking is allowed, which waits for the user's consent where
// the platform asks for it.
#include "engine/core/event.h"
#include "framework/runtime/vtx_log.h"

namespace vtx {

class VtxFacebookController {
 public:
  // Once at start; a second call while the SDK is already up only activates.
  static void Initialize();
  static void Reset();

 private:
  static void OnInitComplete();
  static void Continue();
  static void Activate();

  static inline engine::Subscription _statusSubscription;
  // Counts starts so that an init answer of an earlier start (after a
  // Reset) is recognised as late and dropped.
  static inline int _generation = 0;
  static inline VtxLog _log{"VtxFacebookController", DebugLevels::Info};
};

}  // namespace vtx
