#include "services/analytics/vtx_hq_idfa_controller.h"

#include "engine/platform/player_prefs.h"
#include "sdks/tracking_consent/tracking_consent.h"
#include "services/hq/vtx_hq_config.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "services/hq/vtx_hq_reporting.h"

namespace vtx {

// The remote variables unsubscribe from HQ's settings provider when they go,
// so they must go before it at exit: their holder is made after the provider
// (the first variable makes it), and statics end in reverse order.
struct VtxHqIDFAController::RemoteVariables {
  RemoteVariables() { Create(); }
  void Create() {
    interval = std::make_unique<RemoteInt>("idfaAuthorizationInterval", 3);
    initialThreshold = std::make_unique<RemoteInt>("idfaAuthorizationInitialThreshold", 1);
    enabled = std::make_unique<RemoteBool>("idfaAuthorizationEnabled", true);
    withCustomUi = std::make_unique<RemoteBool>("idfaAuthorizationWithCustomUi", false);
  }
  void Clear() {
    interval.reset();
    initialThreshold.reset();
    enabled.reset();
    withCustomUi.reset();
  }
  std::unique_ptr<RemoteInt> interval;
  std::unique_ptr<RemoteInt> initialThreshold;
  std::unique_ptr<RemoteBool> enabled;
  std::unique_ptr<RemoteBool> withCustomUi;
};

VtxHqIDFAController::RemoteVariables& VtxHqIDFAController::Variables() {
  static RemoteVariables variables;
  return variables;
}

namespace {

IDFAAuthorizationStatus FromPlatform(int status) {
  switch (status) {
    case 0: return IDFAAuthorizationStatus::NotDetermined;
    case 1: return IDFAAuthorizationStatus::Restricted;
    case 2: return IDFAAuthorizationStatus::Denied;
    case 3: return IDFAAuthorizationStatus::Authorized;
    default: return IDFAAuthorizationStatus::Denied;
  }
}

}  // namespace

void VtxHqIDFAController::Initialize() {
  // HQ's boot starts the consent flow through this, once its gate is open.
  VtxHqControllerBase::SetAuthorizationStarter(
      [](bool overrideInterval, bool atStart) { TryToInitiateAuthorization(overrideInterval, atStart, nullptr); });
  VtxHqReporting::TrackingUndetermined = [] { return _status == IDFAAuthorizationStatus::NotDetermined; };
  if (_initialized) return;
  auto& v = Variables();
  if (!v.enabled) v.Create();
  _initialized = true;
  _status = VtxHqConfig::IsIOS() ? FromPlatform(sdk::TrackingConsent::Instance().Status())
                                 : IDFAAuthorizationStatus::NotNecessary;
}

void VtxHqIDFAController::TryToInitiateAuthorization(bool overrideInterval, bool atStart,
                                                     std::function<void()> callback) {
  _callback = std::move(callback);
  if (!IsAuthorizationNeeded() || _status != IDFAAuthorizationStatus::NotDetermined || !AuthorizationEnabled() ||
      IDFAAuthorizationRequested() || _requestPending) {
    ExecuteCallback();
    return;
  }
  int tries = IDFAAuthorizationTotalTryCount() + 1;
  SetIDFAAuthorizationTotalTryCount(tries);
  bool isInitial = !IDFAAuthorizationInGameInitialShown();
  int threshold = AuthorizationInitialThreshold();
  int interval = AuthorizationInterval();
  bool due = overrideInterval || (isInitial ? tries >= threshold
                                            : interval > 0 && tries > threshold && (tries - threshold) % interval == 0);
  _log.Info("Authorization try " + std::to_string(tries) + (due ? ": prompting" : ": not yet"), "TryToInitiate");
  if (!due) {
    ExecuteCallback();
    return;
  }
  if (isInitial) SetIDFAAuthorizationInGameInitialShown(true);
  TriggerRequestAuthorization(atStart, isInitial);
}

void VtxHqIDFAController::RequestAuthorization(bool atStart, bool isInitial) {
  if (!AuthorizationEnabled() || IDFAAuthorizationRequested() || _requestPending) {
    // Where a prompt exists, whoever waits for this attempt is not left
    // waiting for an answer that will not come.
    if (VtxHqConfig::IsIOS()) {
      _log.Info("Authorization is disabled or was already requested.", "RequestAuthorization");
      if (!_requestPending) ExecuteCallback();
    }
    return;
  }
  engine::PlayerPrefs::SetInt(IdfaAuthorizationRequestedKey, 1);
  if (!IsAuthorizationNeeded()) return;
  _requestPending = true;
  IDFANativeUiAuthorizationInitiated(atStart, isInitial, IDFAAuthorizationTotalTryCount());
  VtxHqReporting::TrackingPromptOpened(atStart);
  int generation = _generation;
  sdk::TrackingConsent::Instance().RequestAuthorization([generation](int status) {
    if (generation == _generation) OnAuthorizationAnswer(status);
  });
}

void VtxHqIDFAController::OnAuthorizationAnswer(int platformStatus) {
  // The prompt answers once; a second answer changes nothing.
  if (!_requestPending) return;
  _requestPending = false;
  if (platformStatus < 0 || platformStatus > 3)
    _log.Warning("Unknown authorization status " + std::to_string(platformStatus) + "; taken as Denied.");
  _status = FromPlatform(platformStatus);
  _log.Info("Authorization status: " + ToString(_status));
  AuthorizationStatusChanged(_status);
  VtxHqReporting::TrackingAnswered(_status == IDFAAuthorizationStatus::Authorized);
  ExecuteCallback();
}

void VtxHqIDFAController::ExecuteCallback() {
  // Cleared before it runs: a callback that starts another attempt keeps its own.
  auto callback = std::move(_callback);
  _callback = nullptr;
  if (callback) callback();
}

bool VtxHqIDFAController::IsAuthorizationNeeded() {
  if (VtxHqConfig::IsIOS()) return true;
  _log.Info("Request Authorization is ONLY avaliable in iOS");
  return false;
}

void VtxHqIDFAController::TriggerRequestAuthorization(bool atStart, bool isInitial) {
  if (!AuthorizationWithCustomUi()) {
    RequestAuthorization(atStart, isInitial);
  } else {
    IDFACustomUiAuthorizationInitiated(atStart, isInitial);
  }
}

bool VtxHqIDFAController::IDFAAuthorizationRequested() {
  return engine::PlayerPrefs::GetInt(IdfaAuthorizationRequestedKey) == 1;
}

int VtxHqIDFAController::IDFAAuthorizationTotalTryCount() {
  return engine::PlayerPrefs::GetInt(IdfaAuthorizationTotalTryCountKey);
}

void VtxHqIDFAController::SetIDFAAuthorizationTotalTryCount(int value) {
  engine::PlayerPrefs::SetInt(IdfaAuthorizationTotalTryCountKey, value);
}

bool VtxHqIDFAController::IDFAAuthorizationInGameInitialShown() {
  return engine::PlayerPrefs::GetInt(IdfaAuthorizationInGameInitialShownKey) == 1;
}

void VtxHqIDFAController::SetIDFAAuthorizationInGameInitialShown(bool value) {
  engine::PlayerPrefs::SetInt(IdfaAuthorizationInGameInitialShownKey, value ? 1 : 0);
}

// Asked before Initialize (a boot order the scene got wrong), the defaults
// answer rather than a null variable.
int VtxHqIDFAController::AuthorizationInterval() { return _initialized ? Variables().interval->Value : 3; }
int VtxHqIDFAController::AuthorizationInitialThreshold() {
  return _initialized ? Variables().initialThreshold->Value : 1;
}
bool VtxHqIDFAController::AuthorizationEnabled() { return _initialized ? Variables().enabled->Value : true; }
bool VtxHqIDFAController::AuthorizationWithCustomUi() { return _initialized ? Variables().withCustomUi->Value : false; }

void VtxHqIDFAController::Reset() {
  if (_initialized) Variables().Clear();
  _initialized = false;
  _requestPending = false;
  ++_generation;
  VtxHqControllerBase::SetAuthorizationStarter(nullptr);
  VtxHqReporting::TrackingUndetermined = nullptr;
  _callback = nullptr;
  _status = IDFAAuthorizationStatus::NotNecessary;
  AuthorizationStatusChanged.Clear();
  IDFACustomUiAuthorizationInitiated.Clear();
  IDFANativeUiAuthorizationInitiated.Clear();
}

}  // namespace vtx
