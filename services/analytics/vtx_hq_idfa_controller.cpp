#include "services/analytics/vtx_hq_idfa_controller.h"

#include "engine/platform/player_prefs.h"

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

void VtxHqIDFAController::Initialize() {
  if (_initialized) return;
  auto& v = Variables();
  if (!v.enabled) v.Create();
  _initialized = true;
}

void VtxHqIDFAController::TryToInitiateAuthorization(bool, bool, std::function<void()> callback) {
  _callback = std::move(callback);
  IsAuthorizationNeeded();
  ExecuteCallback();
}

void VtxHqIDFAController::RequestAuthorization(bool, bool) {
  if (!AuthorizationEnabled() || IDFAAuthorizationRequested()) return;
  engine::PlayerPrefs::SetInt(IdfaAuthorizationRequestedKey, 1);
  IsAuthorizationNeeded();
}

void VtxHqIDFAController::ExecuteCallback() {
  // Cleared before it runs: a callback that starts another attempt keeps its own.
  auto callback = std::move(_callback);
  _callback = nullptr;
  if (callback) callback();
}

bool VtxHqIDFAController::IsAuthorizationNeeded() {
  _log.Info("Request Authorization is ONLY avaliable in iOS");
  return false;
}

void VtxHqIDFAController::TriggerRequestAuthorization(bool atStart, bool isInitial) {
  if (!AuthorizationWithCustomUi()) {
    RequestAuthorization(false, false);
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
  _callback = nullptr;
  _status = IDFAAuthorizationStatus::NotNecessary;
  AuthorizationStatusChanged.Clear();
  IDFACustomUiAuthorizationInitiated.Clear();
  IDFANativeUiAuthorizationInitiated.Clear();
}

}  // namespace vtx
