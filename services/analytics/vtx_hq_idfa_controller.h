#pragma once
// VtxHqIDFAController: the tracking-authorization state and the rules around
// the platform's consent prompt. This platform has no such prompt: the state
// stays NotNecessary, no prompt is ever needed and a request completes at
// once. The preference keys keep the counters a prompting platform needs.
#include <functional>
#include <memory>

#include "engine/core/event.h"
#include "framework/runtime/vtx_log.h"
#include "services/analytics/idfa_authorization_status.h"
#include "services/hq/remote_variable.h"

namespace vtx {

class VtxHqIDFAController {
 public:
  static inline engine::Event<IDFAAuthorizationStatus> AuthorizationStatusChanged;
  static inline engine::Event<bool, bool> IDFACustomUiAuthorizationInitiated;
  static inline engine::Event<bool, bool, int> IDFANativeUiAuthorizationInitiated;

  static constexpr const char* IdfaAuthorizationRequestedKey = "idfaAuthorizationRequested";
  static constexpr const char* IdfaAuthorizationTotalTryCountKey = "idfaAuthorizationTotalTryCount";
  static constexpr const char* IdfaAuthorizationInGameInitialShownKey = "idfaAuthorizationInGameInitialShown";

  // Creates the remote variables; once at start, before anything asks.
  static void Initialize();
  static bool IsInitialized() { return _initialized; }

  static void TryToInitiateAuthorization(bool overrideInterval, bool atStart, std::function<void()> callback);
  static void RequestAuthorization(bool atStart, bool isInitial);
  static void ExecuteCallback();
  static bool IsAuthorizationNeeded();
  static void TriggerRequestAuthorization(bool atStart, bool isInitial);

  static IDFAAuthorizationStatus AuthorizationStatus() { return _status; }

  static bool IDFAAuthorizationRequested();
  static int IDFAAuthorizationTotalTryCount();
  static void SetIDFAAuthorizationTotalTryCount(int value);
  static bool IDFAAuthorizationInGameInitialShown();
  static void SetIDFAAuthorizationInGameInitialShown(bool value);

  static int AuthorizationInterval();
  static int AuthorizationInitialThreshold();
  static bool AuthorizationEnabled();
  static bool AuthorizationWithCustomUi();

  // Forgets the remote variables, the callback and every listener (tests).
  static void Reset();

 private:
  struct RemoteVariables;
  static RemoteVariables& Variables();
  static inline bool _initialized = false;

  static inline std::function<void()> _callback;
  static inline IDFAAuthorizationStatus _status = IDFAAuthorizationStatus::NotNecessary;
  static inline VtxLog _log{"VtxHqIDFAController", DebugLevels::Info};
};

}  // namespace vtx
