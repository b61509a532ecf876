#include "services/analytics/vtx_facebook_controller.h"

#include "engine/core/time.h"
#include "sdks/social/social.h"
#include "services/analytics/vtx_hq_idfa_controller.h"

namespace vtx {

void VtxFacebookController::Initialize() {
  auto& sdk = sdk::Social::Instance();
  if (sdk.IsInitialized()) {
    _log.Info("Facebook SDK is already INITIALIZED!", "Initialize");
    Continue();
    return;
  }
  int generation = ++_generation;
  sdk.Init(
      [generation] {
        if (generation == _generation) OnInitComplete();
      },
      [generation](bool isGameShown) {
        if (generation == _generation) engine::Time::SetTimeScale(isGameShown ? 1.0f : 0.0f);
      });
  _log.Info("Initializing Facebook SDK", "Initialize");
}

void VtxFacebookController::OnInitComplete() {
  bool initialized = sdk::Social::Instance().IsInitialized();
  _log.Info(std::string("Facebook initialize result: ") + (initialized ? "True" : "False"));
  if (!initialized) {
    _log.Error("Failed to Initialize the Facebook SDK");
    return;
  }
  Continue();
}

void VtxFacebookController::Continue() {
  auto& sdk = sdk::Social::Instance();
  auto status = VtxHqIDFAController::AuthorizationStatus();
  if (VtxHqIDFAController::IsAuthorizationNeeded()) {
    if (status == IDFAAuthorizationStatus::NotDetermined) {
      _log.Info("Wait for authorization!");
      _statusSubscription = VtxHqIDFAController::AuthorizationStatusChanged.Subscribe([](IDFAAuthorizationStatus s) {
        _statusSubscription = {};
        bool authorized = s == IDFAAuthorizationStatus::Authorized;
        _log.Info(std::string("FacebookAdvertiserTrackingEnabled: ") + (authorized ? "True" : "False"));
        sdk::Social::Instance().SetAdvertiserTrackingEnabled(authorized);
        Activate();
      });
      return;
    }
    bool authorized = status == IDFAAuthorizationStatus::Authorized;
    _log.Info(std::string("AdvertiserTrackingEnabled: ") + (authorized ? "True" : "False"));
    sdk.SetAdvertiserTrackingEnabled(authorized);
  } else {
    sdk.SetAdvertiserTrackingEnabled(true);
  }
  Activate();
}

void VtxFacebookController::Activate() {
  sdk::Social::Instance().ActivateApp();
  _log.Info("Facebook activated");
}

void VtxFacebookController::Reset() {
  _statusSubscription = {};
  ++_generation;
}

}  // namespace vtx
