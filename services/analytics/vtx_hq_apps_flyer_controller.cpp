#include "services/analytics/vtx_hq_apps_flyer_controller.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "engine/platform/system_info.h"
#include "framework/runtime/device_utility.h"
#include "framework/runtime/vtx_context.h"
#include "sdks/attribution/attribution.h"
#include "services/analytics/vtx_facebook_controller.h"
#include "services/analytics/vtx_hq_idfa_controller.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_config.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "services/hq/vtx_hq_reporting.h"

namespace vtx {

namespace {
// The last native prompt's context, reported with the consent decision.
struct VtxAttributionPromptState {
  bool isAuthorizationInitiatedAtStart = false;
  bool isInitialAuthorization = false;
  int authorizationCount = 0;
};
VtxAttributionPromptState& Prompt() { return Context::Current().Get<VtxAttributionPromptState>(); }
}  // namespace

const std::vector<std::string>& VtxHQAppsFlyerController::ExcludedFieldList() {
  static const std::vector<std::string> keys{
      "click_time",  "is_branded_link", "ts",         "agency",       "http_referrer",
      "af_cpi",      "cost_cents_USD",  "is_universal_link", "install_time", "iscache",
      "af_click_lookback", "af_r",      "clickid",    "is_first_launch", "redirect_response_data",
      "orig_cost",   "match_type",      "retargeting_conversion_type", "af_message"};
  return keys;
}

VtxHQAppsFlyerController::VtxHQAppsFlyerController() = default;

VtxHQAppsFlyerController::~VtxHQAppsFlyerController() {
  *_alive = false;
  sdk::Attribution::Instance().RemoveListener(this);
}

void VtxHQAppsFlyerController::OnAwake() {
  VtxHqIDFAController::Initialize();
  VtxFacebookController::Initialize();
}

void VtxHQAppsFlyerController::Start() {
  engine::Object::DontDestroyOnLoad(GetGameObject());
  if (VtxHqIDFAController::IsAuthorizationNeeded() &&
      VtxHqIDFAController::AuthorizationStatus() == IDFAAuthorizationStatus::NotDetermined) {
    _authorizationSubscription =
        VtxHqIDFAController::AuthorizationStatusChanged.Subscribe([this](IDFAAuthorizationStatus status) {
          Log.Info("Report Authorization status: ", ToString(status));
          ReportAuthorizationEvent(ToString(status));
        });
  }
  _nativePromptSubscription = VtxHqIDFAController::IDFANativeUiAuthorizationInitiated.Subscribe(
      [this](bool atStart, bool isInitial, int count) {
        Prompt() = {atStart, isInitial, count};
        ReportAuthorizationEvent("Initiated");
      });

  auto& sdk = sdk::Attribution::Instance();
  sdk.SetIsDebug(false);
  std::string deviceId = engine::PlayerPrefs::GetString("hqDeviceId");
  if (deviceId.empty()) deviceId = DeviceUtility::GetDeviceUniqueId();
  Log.Info("Device ID: " + deviceId, "Appsflyer Start");
  sdk.SetCustomerUserId(DeviceUtility::GetDeviceUniqueId());

  std::string appId = engine::SystemInfo::ApplicationIdentifier();
  if (appId.empty()) {
    Log.Warning("Appsflyer cannot be initialized since AndroidId cannot be found in the project.");
  } else {
    sdk.SetCollectAndroidId(true);
    sdk.InitSdk(engine::Settings::GetString("attribution_dev_key"), appId, this);
  }
  sdk.StartSdk();

  std::weak_ptr<bool> alive = _alive;
  VtxHqControllerBase::DoAfterInitialized([this, alive] {
    if (!alive.lock()) return;
    if (!VtxHq::Config() || !VtxHq::Config()->IsFirstSession) return;
    Log.Info("Sending first session report...");
    Report("FirstSession", {{"Source", VtxHq::Config()->GetNonEmptyRefSource()}});
    Log.Info("First session report sent!");
  });
}

void VtxHQAppsFlyerController::OnDestroy() {
  *_alive = false;
  sdk::Attribution::Instance().RemoveListener(this);
}

void VtxHQAppsFlyerController::Report(const std::string& eventName, const std::map<std::string, std::string>& values) {
  sdk::Attribution::Instance().SendEvent(eventName, values);
}

void VtxHQAppsFlyerController::SendLevelReachedEvent(int level) {
  Log.Info("Sending level reached event: " + std::to_string(level));
  Report("level_reached_" + std::to_string(level), {});
}

void VtxHQAppsFlyerController::ReportAuthorizationEvent(const std::string& decision) {
  std::weak_ptr<bool> alive = _alive;
  VtxHq::DoAfterInitialized([this, alive, decision] {
    if (!alive.lock()) return;
    int abTestId = VtxHq::Config() ? VtxHq::Config()->AbTestId : 0;
    int abTestGroup = VtxHq::Config() ? VtxHq::Config()->AbTestGroup : 0;
    auto flag = [](bool b) { return std::string(b ? "True" : "False"); };
    Log.Info("ATTNativeOverlay event Reported!\nAbTestId: " + std::to_string(abTestId) +
             "\nAbTestGroup: " + std::to_string(abTestGroup) + "\nResult: " + decision +
             "\nAtStart: " + flag(Prompt().isAuthorizationInitiatedAtStart) + "\nIsInitial: " + flag(Prompt().isInitialAuthorization) +
             "\nCount: " + std::to_string(Prompt().authorizationCount));
    Report("ATTNativeOverlay", {{"AbTestId", std::to_string(abTestId)},
                                {"AbTestGroup", std::to_string(abTestGroup)},
                                {"Result", decision},
                                {"AtStart", flag(Prompt().isAuthorizationInitiatedAtStart)},
                                {"IsInitial", flag(Prompt().isInitialAuthorization)},
                                {"Count", std::to_string(Prompt().authorizationCount)}});
  });
}

void VtxHQAppsFlyerController::OnConversionDataSuccess(const std::string& conversionData) {
  auto& sdk = sdk::Attribution::Instance();
  Log.Info("didReceiveConversionData", conversionData);
  Log.Info("AppsFlyerId: " + sdk.GetAttributionId());
  auto dictionary = sdk::Attribution::CallbackStringToDictionary(conversionData);
  if (!dictionary) {
    // Nothing in it can be trusted, the campaign decision included: the
    // answer is dropped and the next one (a later launch) decides.
    Log.Error("Conversion data is not a JSON object; ignored.");
    return;
  }
  bool isFirstLaunch = false;
  if (auto it = dictionary->find("is_first_launch"); it != dictionary->end()) {
    if (it->is_boolean()) {
      isFirstLaunch = it->get<bool>();
    } else {
      Log.Warning("\"is_first_launch\" is not a boolean; taken as a later launch.");
    }
  }
  for (const auto& key : ExcludedFieldList()) dictionary->erase(key);
  if (!dictionary->contains("appsFlyerId")) (*dictionary)["appsFlyerId"] = sdk.GetAttributionId();
  if (isFirstLaunch) {
    Log.Info("First Launch, writing conversion data");
    VtxHqConfig::SetConversionData(sdk::Attribution::DictionaryToJson(*dictionary));
  }
  std::string status;
  if (auto it = dictionary->find("af_status"); it != dictionary->end()) {
    if (it->is_string()) {
      status = it->get<std::string>();
    } else {
      Log.Warning("\"af_status\" is not a text; taken as absent.");
    }
  }
  SetAttribution(status);
}

void VtxHQAppsFlyerController::SetAttribution(const std::string& status) {
  _afStatus = status;
  Log.Info(IsDeeplinkSession() ? "Valid Deeplink is FOUND!" : "Valid deeplink could NOT be found!");
  if (VtxHqConfig::IsAttributionUpdated()) {
    Log.Info("Attribution is ALREADY updated!");
  } else {
    std::weak_ptr<bool> alive = _alive;
    VtxHq::DoAfterInitialized([alive] {
      if (!alive.lock()) return;
      if (VtxHq::Reporting()) VtxHq::Reporting()->UpdatePlayerAttribution();
    });
  }
  SetIsDeeplinkCheckCompleted(true);
}

void VtxHQAppsFlyerController::SetIsDeeplinkCheckCompleted(bool value) {
  // Raised on the first answer only: an SDK that calls back twice must not
  // make the game decide twice.
  bool changed = value && !_isDeeplinkCheckCompleted;
  _isDeeplinkCheckCompleted = value;
  if (changed) DeeplinkCheckCompleted(!_afStatus.empty());
}

void VtxHQAppsFlyerController::OnConversionDataFail(const std::string& error) {
  Log.Info("didReceiveConversionDataWithError", error);
}

void VtxHQAppsFlyerController::OnAppOpenAttribution(const std::string& attributionData) {
  Log.Info("onAppOpenAttribution", attributionData);
}

void VtxHQAppsFlyerController::OnAppOpenAttributionFailure(const std::string& error) {
  Log.Info("onAppOpenAttributionFailure", error);
}

}  // namespace vtx
