#include "services/analytics/vtx_hq_idfa_controller.h"

#include "engine/platform/player_prefs.h"

namespace vtx {

void VtxHqIDFAController::Initialize() {
  if (IsInitialized()) return;
  _idfaAuthorizationInterval = std::make_unique<RemoteInt>("idfaAuthorizationInterval", 3);
  _idfaAuthorizationInitialThreshold = std::make_unique<RemoteInt>("idfaAuthorizationInitialThreshold", 1);
  _idfaAuthorizationEnabled = std::make_unique<RemoteBool>("idfaAuthorizationEnabled", true);
  _idfaAuthorizationWithCustomUi = std::make_unique<RemoteBool>("idfaAuthorizationWithCustomUi", false);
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
int VtxHqIDFAController::AuthorizationInterval() {
  return _idfaAuthorizationInterval ? _idfaAuthorizationInterval->Value : 3;
}
int VtxHqIDFAController::AuthorizationInitialThreshold() {
  return _idfaAuthorizationInitialThreshold ? _idfaAuthorizationInitialThreshold->Value : 1;
}
bool VtxHqIDFAController::AuthorizationEnabled() {
  return _idfaAuthorizationEnabled ? _idfaAuthorizationEnabled->Value : true;
}
bool VtxHqIDFAController::AuthorizationWithCustomUi() {
  return _idfaAuthorizationWithCustomUi ? _idfaAuthorizationWithCustomUi->Value : false;
}

void VtxHqIDFAController::Reset() {
  _idfaAuthorizationInterval.reset();
  _idfaAuthorizationInitialThreshold.reset();
  _idfaAuthorizationEnabled.reset();
  _idfaAuthorizationWithCustomUi.reset();
  _callback = nullptr;
  _status = IDFAAuthorizationStatus::NotNecessary;
  AuthorizationStatusChanged.Clear();
  IDFACustomUiAuthorizationInitiated.Clear();
  IDFANativeUiAuthorizationInitiated.Clear();
}

}  // namespace vtx
