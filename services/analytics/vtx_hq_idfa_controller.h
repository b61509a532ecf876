#pragma once
// VtxHqIDFAController: the tracking-authorization state and the rules around
// the platform's consent prompt. Android has no such prompt: the state stays
// NotNecessary, no prompt is ever needed and a request completes at once.
//
// On iOS the state starts as the platform has kept it. While it is
// NotDetermined and nothing was requested yet, each attempt counts a try
// ("idfaAuthorizationTotalTryCount"); the first prompt comes at the try
// "idfaAuthorizationInitialThreshold" (it is the initial one), later ones at
// every "idfaAuthorizationInterval"-th try after it, and an attempt with
// overrideInterval prompts at once. A prompt is the game's own consent
// overlay first when "idfaAuthorizationWithCustomUi" is on, else the
// platform's. The platform is asked once per install.
#include <functional>
#include <memory>

#include "engine/core/event.h"
#include "framework/runtime/vtx_log.h"
#include "services/analytics/idfa_authorization_status.h"
#include "services/hq/remote_variable.h"

namespace vtx {

class VtxHqIDFAController {
 public:
  static inline engine::StaticEvent<VtxHqIDFAController, IDFAAuthorizationStatus> AuthorizationStatusChanged;
  static inline engine::StaticEvent<VtxHqIDFAController, bool, bool> IDFACustomUiAuthorizationInitiated;
  static inline engine::StaticEvent<VtxHqIDFAController, bool, bool, int> IDFANativeUiAuthorizationInitiated;

  static constexpr const char* IdfaAuthorizationRequestedKey = "idfaAuthorizationRequested";
  static constexpr const char* IdfaAuthorizationTotalTryCountKey = "idfaAuthorizationTotalTryCount";
  static constexpr const char* IdfaAuthorizationInGameInitialShownKey = "idfaAuthorizationInGameInitialShown";

  // Creates the remote variables; once at start, before anything asks.
  static void Initialize();
  static bool IsInitialized();

  static void TryToInitiateAuthorization(bool overrideInterval, bool atStart, std::function<void()> callback);
  static void RequestAuthorization(bool atStart, bool isInitial);
  static void ExecuteCallback();
  static bool IsAuthorizationNeeded();
  static void TriggerRequestAuthorization(bool atStart, bool isInitial);

  static IDFAAuthorizationStatus AuthorizationStatus();
  // The platform's prompt is up and its answer has not come yet.
  static bool IsRequestPending();

  static bool IDFAAuthorizationRequested();
  static int IDFAAuthorizationTotalTryCount();
  static void SetIDFAAuthorizationTotalTryCount(int value);
  static bool IDFAAuthorizationInGameInitialShown();
  static void SetIDFAAuthorizationInGameInitialShown(bool value);

  static int AuthorizationInterval();
  static int AuthorizationInitialThreshold();
  static bool AuthorizationEnabled();
  static bool AuthorizationWithCustomUi();

 private:
  static void OnAuthorizationAnswer(int platformStatus);
  // The rest lives in the current context (VtxHqIDFAState).
  static inline VtxLog _log{"VtxHqIDFAController", DebugLevels::Info};
};

}  // namespace vtx
