#pragma once
// VtxHqReporting: sends facts about the player to HQ once they are known (a
// purchase receipt, the push token, the advertising id, A/B membership, the
// install's attribution) and owns the session reporter.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/event.h"
#include "engine/platform/http_client.h"
#include "engine/routine/routine.h"
#include "framework/runtime/ad_format.h"
#include "framework/runtime/vtx_log.h"
#include "services/hq/impression_data.h"
#include "services/hq/vtx_hq_session_reporting.h"

namespace vtx {

class VtxHqReporting {
 public:
  static constexpr float _retryInterval = 10;
  using PaymentCallback = std::function<void(bool success, const nlohmann::json& answer)>;

  VtxHqReporting();
  ~VtxHqReporting();
  VtxHqReporting(const VtxHqReporting&) = delete;
  VtxHqReporting& operator=(const VtxHqReporting&) = delete;

  void SaveAdWatched(const ImpressionData& impressionData) { _sessionReporting->SaveAdWatched(impressionData); }
  void SaveAdWatched(AdFormat format) { _sessionReporting->SaveAdWatched(format); }
  void UpdateEstimatedAdRevenue(double revenue, AdFormat format) {
    _sessionReporting->UpdateEstimatedAdRevenue(revenue, format);
  }

  void Payment(bool isSubscription, const std::string& receipt, bool userInitiated, std::optional<double> price,
               const std::string& currency, PaymentCallback callback);
  bool IsPaymentInProgress() const { return _paymentInProgress; }
  void UpdatePlayerAttribution();
  void UpdatePushToken(const std::string& pushToken, const std::string& oneSignalId);
  void UpdateAbTestAttributes(int abTestId, int abTestGroup, std::function<void(bool)> callback);
  // skip: send even when the id was sent before.
  void UpdateAdvertisingId(bool skip);

  // The tracking-consent controller sits above this layer. It tells whether
  // the user has yet to answer the platform's prompt, and reports the
  // answer (true: tracking authorized), which is raised to every listener;
  // an authorized answer sends the advertising id again, also outside the
  // first session.
  static void SetTrackingUndetermined(std::function<bool()> undetermined);
  static bool TrackingUndetermined();
  static void ReportTrackingAnswered(bool authorized) { TrackingAnswered.Raise(authorized); }
  static inline engine::StaticEvent<VtxHqReporting, bool> TrackingAnswered;
  // The platform's own prompt is up (atStart: the one at the start of a
  // session): its time is no play time.
  static void ReportTrackingPromptOpened(bool atStart) { TrackingPromptOpened.Raise(atStart); }
  static inline engine::StaticEvent<VtxHqReporting, bool> TrackingPromptOpened;

  VtxHqSessionReporting& SessionReporting() { return *_sessionReporting; }
  static const nlohmann::json& AppsFlyerAttributionParameters();
  VtxLog Log{"VtxHqReporting", DebugLevels::Info};

 private:
  void OnAdvertisingIdReceived();
  void OnTrackingAnswered(bool authorized);
  static engine::Routine PaymentRoutine(VtxHqReporting* self, std::weak_ptr<bool> alive, engine::HttpForm form,
                                        PaymentCallback callback);
  static engine::Routine AttributionRoutine(VtxHqReporting* self, std::weak_ptr<bool> alive);
  static engine::Routine PushTokenRoutine(VtxHqReporting* self, std::weak_ptr<bool> alive, std::string token,
                                          std::string oneSignalId);
  static engine::Routine AbTestRoutine(VtxHqReporting* self, std::weak_ptr<bool> alive, int id, int group,
                                       std::function<void(bool)> callback);
  static engine::Routine AdvertisingIdRoutine(VtxHqReporting* self, std::weak_ptr<bool> alive, bool skip);
  void Retry(float delay, std::function<void()> action);

  bool _paymentInProgress = false;
  std::unique_ptr<VtxHqSessionReporting> _sessionReporting;
  engine::EventToken _advertisingToken = 0;
  engine::Subscription _trackingSubscription;
  bool _trackingAnswered = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vtx
