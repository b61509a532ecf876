/*
 * Decides when a player is asked for tracking consent and carries the answer back to whoever waits
 * for it. An attempt enters through TryToInitiateAuthorization, which counts it and, when it is
 * due, passes it to the game's own overlay or to RequestAuthorization. The platform's answer then
 * updates the status, notifies listeners and reporting, and releases the stored callback. The
 * flow's state belongs to the current context, while the try count and the two shown/requested
 * flags are kept in the player preferences and outlive it.
 */
#include "services/analytics/vtx_hq_idfa_controller.h"

#include <memory>
#include <utility>

#include "engine/platform/player_prefs.h"
#include "framework/runtime/vtx_context.h"
#include "sdks/tracking_consent/tracking_consent.h"
#include "services/hq/vtx_hq_config.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "services/hq/vtx_hq_reporting.h"

namespace vtx {

namespace {

// The defaults here are repeated in the accessors at the end, which answer before Initialize; a
// change to one has to be made in both.
struct RemoteVariables {
  RemoteInt interval{"idfaAuthorizationInterval", 3};
  RemoteInt initialThreshold{"idfaAuthorizationInitialThreshold", 1};
  RemoteBool enabled{"idfaAuthorizationEnabled", true};
  RemoteBool withCustomUi{"idfaAuthorizationWithCustomUi", false};
};

// The consent flow of one context. A prompt's answer finds it through
// `alive`: an answer for a state that is gone (a reset, an ended world) is
// dropped.
struct VtxHqIDFAState {
  // Null until Initialize has run, which is also what IsInitialized tests.
  std::unique_ptr<RemoteVariables> variables;
  bool requestPending = false;
  // Holds one waiting callback at a time; ExecuteCallback takes it out and runs it.
  std::function<void()> callback;
  IDFAAuthorizationStatus status = IDFAAuthorizationStatus::NotNecessary;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// Looked up on each use rather than cached, because the current context can be reset between a
// prompt and its answer.
VtxHqIDFAState& S() { return Context::Current().Get<VtxHqIDFAState>(); }

}  // namespace

namespace {

// Values outside 0 to 3 become Denied, so an unknown answer never counts as consent.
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

bool VtxHqIDFAController::IsInitialized() { return S().variables != nullptr; }
IDFAAuthorizationStatus VtxHqIDFAController::AuthorizationStatus() { return S().status; }
bool VtxHqIDFAController::IsRequestPending() { return S().requestPending; }

void VtxHqIDFAController::Initialize() {
  // HQ's boot starts the consent flow through this, once its gate is open.
  VtxHqControllerBase::SetAuthorizationStarter(
      [](bool overrideInterval, bool atStart) { TryToInitiateAuthorization(overrideInterval, atStart, nullptr); });
  VtxHqReporting::SetTrackingUndetermined([] { return S().status == IDFAAuthorizationStatus::NotDetermined; });
  auto& s = S();
  // A repeated call installs the two hooks above again but keeps the variables and the status, so
  // an answer already received is not overwritten.
  if (s.variables) return;
  s.variables = std::make_unique<RemoteVariables>();
  s.status = VtxHqConfig::IsIOS() ? FromPlatform(sdk::TrackingConsent::Instance().Status())
                                  : IDFAAuthorizationStatus::NotNecessary;
}

void VtxHqIDFAController::TryToInitiateAuthorization(bool overrideInterval, bool atStart,
                                                     std::function<void()> callback) {
  S().callback = std::move(callback);
  // When no prompt can follow, the callback runs at once and no try is counted. The status test
  // also ends the flow for good once the platform has reported a decision.
  if (!IsAuthorizationNeeded() || S().status != IDFAAuthorizationStatus::NotDetermined || !AuthorizationEnabled() ||
      IDFAAuthorizationRequested() || S().requestPending) {
    ExecuteCallback();
    return;
  }
  int tries = IDFAAuthorizationTotalTryCount() + 1;
  SetIDFAAuthorizationTotalTryCount(tries);
  bool isInitial = !IDFAAuthorizationInGameInitialShown();
  int threshold = AuthorizationInitialThreshold();
  int interval = AuthorizationInterval();
  // With threshold 1 and interval 3, try 1 is the initial prompt and later ones fall on tries 4
  // and 7, as (4 - 1) % 3 is 0. An interval of 0 or less turns later prompts off and also keeps
  // the modulo from dividing by zero.
  bool due = overrideInterval || (isInitial ? tries >= threshold
                                            : interval > 0 && tries > threshold && (tries - threshold) % interval == 0);
  _log.Info("Authorization try " + std::to_string(tries) + (due ? ": prompting" : ": not yet"), "TryToInitiate");
  if (!due) {
    ExecuteCallback();
    return;
  }
  // Stored before the prompt is triggered, so from the next try on the interval rule applies
  // instead of the threshold.
  if (isInitial) SetIDFAAuthorizationInGameInitialShown(true);
  TriggerRequestAuthorization(atStart, isInitial);
}

void VtxHqIDFAController::RequestAuthorization(bool atStart, bool isInitial) {
  if (!AuthorizationEnabled() || IDFAAuthorizationRequested() || S().requestPending) {
    // Where a prompt exists, whoever waits for this attempt is not left
    // waiting for an answer that will not come.
    if (VtxHqConfig::IsIOS()) {
      _log.Info("Authorization is disabled or was already requested.", "RequestAuthorization");
      // While a prompt is open the callback is left for OnAuthorizationAnswer to run.
      if (!S().requestPending) ExecuteCallback();
    }
    return;
  }
  // Written before the prompt opens, so a game closed while it is showing does not ask again at
  // the next launch.
  engine::PlayerPrefs::SetInt(IdfaAuthorizationRequestedKey, 1);
  if (!IsAuthorizationNeeded()) return;
  // Set before the platform is asked, because OnAuthorizationAnswer ignores an answer when nothing
  // is pending, even one given immediately.
  S().requestPending = true;
  IDFANativeUiAuthorizationInitiated(atStart, isInitial, IDFAAuthorizationTotalTryCount());
  VtxHqReporting::ReportTrackingPromptOpened(atStart);
  std::weak_ptr<bool> asked = S().alive;
  sdk::TrackingConsent::Instance().RequestAuthorization([asked](int status) {
    // Comparing with the current state's token also rejects an answer that arrives while a
    // different context is current, not only one whose state was destroyed.
    if (!asked.expired() && asked.lock() == S().alive) OnAuthorizationAnswer(status);
  });
}

void VtxHqIDFAController::OnAuthorizationAnswer(int platformStatus) {
  // The prompt answers once; a second answer changes nothing.
  auto& s = S();
  if (!s.requestPending) return;
  s.requestPending = false;
  if (platformStatus < 0 || platformStatus > 3)
    _log.Warning("Unknown authorization status " + std::to_string(platformStatus) + "; taken as Denied.");
  s.status = FromPlatform(platformStatus);
  auto status = s.status;
  _log.Info("Authorization status: " + ToString(status));
  // By now the status is updated and nothing is pending, so listeners, and the callback that runs
  // last, see the finished result.
  AuthorizationStatusChanged(status);
  VtxHqReporting::ReportTrackingAnswered(status == IDFAAuthorizationStatus::Authorized);
  ExecuteCallback();
}

void VtxHqIDFAController::ExecuteCallback() {
  // Cleared before it runs: a callback that starts another attempt keeps its own.
  auto callback = std::move(S().callback);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly.
  S().callback = nullptr;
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
    // Only announces the overlay. The callback stays stored and the requested flag unset until
    // RequestAuthorization or ExecuteCallback is called.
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
  auto* v = S().variables.get();
  return v ? v->interval.Value : 3;
}
int VtxHqIDFAController::AuthorizationInitialThreshold() {
  auto* v = S().variables.get();
  return v ? v->initialThreshold.Value : 1;
}
bool VtxHqIDFAController::AuthorizationEnabled() {
  auto* v = S().variables.get();
  return v ? v->enabled.Value : true;
}
bool VtxHqIDFAController::AuthorizationWithCustomUi() {
  auto* v = S().variables.get();
  return v ? v->withCustomUi.Value : false;
}

}  // namespace vtx
