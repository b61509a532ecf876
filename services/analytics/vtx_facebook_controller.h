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

 private:
  static void OnInitComplete();
  static void Continue();
  static void Activate();

  // The rest lives in the current context (VtxFacebookState).
  static inline VtxLog _log{"VtxFacebookController", DebugLevels::Info};
};

}  // namespace vtx
