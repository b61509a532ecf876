#pragma once
// VtxHqSessionReporting: measures play time and collects ad impressions, and
// reports them to HQ. The impression mode (the default) packs each play
// period into a keyed record, sends every unconfirmed record every 30 seconds
// and when play stops, then confirms the delivered keys; the legacy mode
// sends counters whenever a play period ends. Everything not yet confirmed is
// kept in the preference store.
#include <map>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/routine/routine.h"
#include "framework/runtime/ad_format.h"
#include "framework/runtime/vtx_log.h"
#include "services/hq/impression_data.h"

namespace vtx {

class VtxHqSessionReporting {
 public:
  static constexpr float _retryInterval = 10;
  static constexpr float _sendSessionDataInterval = 30;
  static constexpr const char* _retrySessionDataKey = "RetrySessionData";
  static constexpr const char* _retrySessionSuccessDataKey = "RetrySessionSuccess";
  static constexpr const char* IntervalKey = "hqSendSessionDataInterval";
  static constexpr const char* RawImpressionDataKey = "hqRawImpressionData";
  static constexpr const char* SentSessionDataKey = "hqSentImpressionData";
  static constexpr const char* UpdatedSessionDataKeysKey = "hqUpdatedSessionDataKeys";
  static constexpr const char* DurationKey = "hqSessionDuration";

  VtxHqSessionReporting();
  ~VtxHqSessionReporting();
  VtxHqSessionReporting(const VtxHqSessionReporting&) = delete;
  VtxHqSessionReporting& operator=(const VtxHqSessionReporting&) = delete;

  void SaveAdWatched(const ImpressionData& impressionData);
  void SaveAdWatched(AdFormat format);
  void UpdateEstimatedAdRevenue(double revenue, AdFormat format);

  static std::string RawImpressionData();
  static std::string SentSessionData();
  static std::string UpdatedSessionDataKeyString();
  static int Duration();
  bool IsReportRunning() const { return _isSessionDataUpdateInProgress; }

 private:
  void OnPauseStateChanged(bool paused);
  void OnTrackingPromptOpened(bool atStart);
  void OnFocusStateChanged(bool focused);
  void EndPeriod();
  void StartPeriod();
  int ElapsedSeconds() const;
  void Report(int duration, bool updateDuration);
  void LegacyReport();
  void StartInterval();
  void StopInterval();
  void NotifyServer();
  void ClearImpressionData();
  std::string NewKey(const nlohmann::json& container);
  static engine::Routine IntervalRoutine(VtxHqSessionReporting* self, std::weak_ptr<bool> alive);
  static engine::Routine ImpressionReport(VtxHqSessionReporting* self, std::weak_ptr<bool> alive, bool updateDuration);
  static engine::Routine NotifyRoutine(VtxHqSessionReporting* self, std::weak_ptr<bool> alive, std::string keys);

  bool _isSessionDataUpdateInProgress = false;
  int _rewardedCountInCurrentSession = 0, _interstitialCountInCurrentSession = 0, _bannerCountInCurrentSession = 0;
  double _estimatedBannerRevenue = 0, _estimatedInterstitialRevenue = 0, _estimatedRewardedRevenue = 0;
  bool _stopwatchRunning = false;
  double _stopwatchStartedAt = 0;
  std::int64_t _lastKeySeconds = 0;
  std::map<std::string, ImpressionData> _impressionDataCollection;
  bool _subscribed = false;
  engine::Subscription _promptSubscription;
  engine::Subscription _answerSubscription;
  VtxLog _log{"VtxHqSessionReporting", DebugLevels::Info};
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vtx
