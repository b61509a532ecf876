#include "services/analytics/vtx_facebook_controller.h"

#include <memory>
#include <utility>

#include "engine/core/time.h"
#include "framework/runtime/vtx_context.h"
#include "sdks/social/social.h"
#include "services/analytics/vtx_hq_idfa_controller.h"

namespace vtx {

namespace {
// One context's start of the SDK. Its answers find it through a start token:
// one of an earlier start (or of a state that is gone) is late and dropped.
struct VtxFacebookState {
  engine::Subscription statusSubscription;
  std::shared_ptr<int> start;
};
VtxFacebookState& S() { return Context::Current().Get<VtxFacebookState>(); }
bool IsCurrent(const std::weak_ptr<int>& start) {
  auto s = start.lock();
  return s && s == S().start;
}
}  // namespace

void VtxFacebookController::Initialize() {
  auto& sdk = sdk::Social::Instance();
  if (sdk.IsInitialized()) {
    _log.Info("Facebook SDK is already INITIALIZED!", "Initialize");
    Continue();
    return;
  }
  S().start = std::make_shared<int>(0);
  std::weak_ptr<int> start = S().start;
  sdk.Init(
      [start] {
        if (IsCurrent(start)) OnInitComplete();
      },
      [start](bool isGameShown) {
        if (IsCurrent(start)) engine::Time::SetTimeScale(isGameShown ? 1.0f : 0.0f);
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
      S().statusSubscription = VtxHqIDFAController::AuthorizationStatusChanged.Subscribe([](IDFAAuthorizationStatus s) {
        S().statusSubscription = {};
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

}  // namespace vtx
