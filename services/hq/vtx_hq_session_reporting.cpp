/*
 * Measures played seconds, collects watched ads and delivers both to HQ in two steps, keeping
 * pending data in PlayerPrefs between launches. A stopwatch period ends on pause, lost focus or
 * the interval, and Report adds its seconds to the stored duration. ImpressionReport turns
 * duration and ads into a keyed record, posts the stored records and, on a 200, moves their keys
 * to a second list, which NotifyServer confirms to the server. With legacy marketing on,
 * LegacyReport sends plain totals instead. Routines and delayed callbacks hold a weak pointer and
 * test it before touching the object.
 */
#include "services/hq/vtx_hq_session_reporting.h"

#include <charconv>
#include <chrono>
#include <cmath>

#include "engine/core/time.h"
#include "engine/platform/player_prefs.h"
#include "framework/runtime/coroutine_controller.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "services/hq/vtx_hq_reporting.h"
#include "services/hq/vtx_hq_request.h"

namespace vtx {

namespace {

// Gives the shortest text that reads back as the same double, with a decimal point whatever the
// locale: 0.1 becomes "0.1", where std::to_string would give "0.100000".
std::string Invariant(double value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

const char* FormatName(AdFormat format) {
  switch (format) {
    case AdFormat::None: return "None";
    case AdFormat::Banner: return "Banner";
    case AdFormat::Interstitial: return "Interstitial";
    case AdFormat::RewardedVideo: return "RewardedVideo";
    case AdFormat::Native: return "Native";
  }
  return "Unknown";
}

// The stored container of unconfirmed records; a damaged one starts empty
// rather than stopping every later report.
nlohmann::ordered_json ReadContainer() {
  // With exceptions off, a parse failure yields a discarded value that is no object, so it takes
  // the same path as the default "{}": both become an empty list.
  auto json = nlohmann::ordered_json::parse(VtxHqSessionReporting::SentSessionData(), nullptr, false);
  if (!json.is_object() || !json.contains("impressionDataList") || !json["impressionDataList"].is_array())
    json = nlohmann::ordered_json{{"impressionDataList", nlohmann::ordered_json::array()}};
  return json;
}

std::string Failure(const engine::HttpResponse& r) {
  // The body is cut to 300 characters, so a long error page does not flood the log.
  return "responseCode: " + std::to_string(r.status) + "\nerror: " + r.error + "\ntext: " + r.body.substr(0, 300);
}

}  // namespace

std::string VtxHqSessionReporting::RawImpressionData() { return engine::PlayerPrefs::GetString(RawImpressionDataKey, "{}"); }
std::string VtxHqSessionReporting::SentSessionData() { return engine::PlayerPrefs::GetString(SentSessionDataKey, "{}"); }
std::string VtxHqSessionReporting::UpdatedSessionDataKeyString() {
  return engine::PlayerPrefs::GetString(UpdatedSessionDataKeysKey, "");
}
int VtxHqSessionReporting::Duration() { return engine::PlayerPrefs::GetInt(DurationKey, 0); }

VtxHqSessionReporting::VtxHqSessionReporting() {
  // Ads of a period that had not been reported before the last quit.
  auto raw = nlohmann::json::parse(RawImpressionData(), nullptr, false);
  // SaveAdWatched rewrites the stored text from this map, so without loading it first the first
  // new ad would wipe out the ads saved before the quit. Entries that FromJson rejects are
  // skipped.
  if (raw.is_object() && raw.contains("impressionDataList") && raw["impressionDataList"].is_array()) {
    for (const auto& entry : raw["impressionDataList"])
      if (auto d = ImpressionData::FromJson(entry)) _impressionDataCollection[d->Key()] = *d;
  }
  // The consent prompt's time is not played: the prompt at the start stops
  // the period unreported, and its answer (whichever) starts the next one.
  _promptSubscription =
      VtxHqReporting::TrackingPromptOpened.Subscribe([this](bool atStart) { OnTrackingPromptOpened(atStart); });
  _answerSubscription = VtxHqReporting::TrackingAnswered.Subscribe([this](bool) { StartPeriod(); });
  std::weak_ptr<bool> alive = _alive;
  VtxHqControllerBase::DoAfterInitialized([this, alive] {
    // Initialization may finish after this object is gone; the weak pointer then no longer locks
    // and `this` must not be used.
    if (!alive.lock()) return;
    VtxHqControllerBase::PauseStateChanged.Add(this, &VtxHqSessionReporting::OnPauseStateChanged);
    VtxHqControllerBase::FocusStateChanged.Add(this, &VtxHqSessionReporting::OnFocusStateChanged);
    // Tells the destructor that the two handlers were really added; if initialization never came,
    // there is nothing to remove.
    _subscribed = true;
    StartPeriod();
  });
  VtxHq::DoAfterInitialized([this, alive] {
    if (!alive.lock() || VtxHq::GameSettings().LegacyMarketingEnabled()) return;
    // Sends what the last launch left behind: unconfirmed records, and also stored seconds and ads
    // that had not yet become a record. No new seconds are added.
    if (!SentSessionData().empty())
      Report(0, false);
    else if (!UpdatedSessionDataKeyString().empty())
      NotifyServer();
    StartInterval();
  });
}

VtxHqSessionReporting::~VtxHqSessionReporting() {
  *_alive = false;
  if (_subscribed) {
    VtxHqControllerBase::PauseStateChanged.Remove(this, &VtxHqSessionReporting::OnPauseStateChanged);
    VtxHqControllerBase::FocusStateChanged.Remove(this, &VtxHqSessionReporting::OnFocusStateChanged);
  }
  StopInterval();
}

int VtxHqSessionReporting::ElapsedSeconds() const {
  if (!_stopwatchRunning) return 0;
  // Rounds to the nearest second, halves to the even one by default: 2.5 gives 2 and 3.5 gives 4.
  // The stopwatch keeps running.
  return static_cast<int>(std::nearbyint(engine::Time::RealtimeSinceStartup() - _stopwatchStartedAt));
}

void VtxHqSessionReporting::StartPeriod() {
  // Resume, regained focus and a consent answer may all arrive for one return to the game.
  // Restarting a running stopwatch would drop the seconds measured so far.
  if (_stopwatchRunning) return;
  _stopwatchRunning = true;
  _stopwatchStartedAt = engine::Time::RealtimeSinceStartup();
}

void VtxHqSessionReporting::EndPeriod() {
  if (!_stopwatchRunning) return;
  // Read before the stopwatch is stopped, because ElapsedSeconds returns 0 for a stopped one. When
  // pause and focus loss come together, the second call finds it stopped and reports nothing.
  int seconds = ElapsedSeconds();
  _stopwatchRunning = false;
  Report(seconds, true);
}

void VtxHqSessionReporting::OnPauseStateChanged(bool paused) {
  if (paused)
    EndPeriod();
  else
    StartPeriod();
}

void VtxHqSessionReporting::OnTrackingPromptOpened(bool atStart) {
  // Stopping without Report discards the seconds since the period began. A prompt that opens later
  // in the session leaves the stopwatch alone.
  if (atStart) _stopwatchRunning = false;
}

void VtxHqSessionReporting::OnFocusStateChanged(bool focused) {
  if (focused)
    StartPeriod();
  else
    EndPeriod();
}

void VtxHqSessionReporting::Report(int duration, bool updateDuration) {
  // Stored before any of the checks below, so a report that is turned away loses no time: 40
  // stored seconds and a period of 25 leave 65 for the next report.
  if (updateDuration) engine::PlayerPrefs::SetInt(DurationKey, Duration() + duration);
  if (!VtxHq::IsInitialized()) return;
  if (VtxHq::GameSettings().LegacyMarketingEnabled()) {
    LegacyReport();
    return;
  }
  // One report at a time: two would read the same stored records and send them twice. Each way out
  // of ImpressionReport on a living object has to clear this flag, or no further report could
  // start.
  if (_isSessionDataUpdateInProgress) {
    _log.Error("Task Is Already Running!");
    return;
  }
  _isSessionDataUpdateInProgress = true;
  CoroutineController::StartCoroutine(ImpressionReport(this, _alive, updateDuration), VtxHqRequest::UniqueKey("ImpressionReport"));
}

void VtxHqSessionReporting::LegacyReport() {
  if (!VtxHq::IsInitialized()) {
    _log.Error("Vertex HQ is NOT initialized yet!");
    return;
  }
  // Returning here leaves the ad counters and revenues as they are, so they go out with the next
  // report that has a duration.
  if (Duration() <= 0) {
    _log.Error("Duration can NOT be lower than 1!");
    return;
  }
  engine::HttpForm form = VtxHq::CreateRequest();
  form.AddField("playerId", std::to_string(VtxHq::PlayerId()));
  form.AddField("duration", std::to_string(Duration()));
  form.AddField("rewardedWatched", std::to_string(_rewardedCountInCurrentSession));
  form.AddField("interstitialWatched", std::to_string(_interstitialCountInCurrentSession));
  form.AddField("bannerWatched", std::to_string(_bannerCountInCurrentSession));
  // The cast drops the fraction: a total of 12.9 is sent as 12.
  form.AddField("estBannerRevenue", std::to_string(static_cast<long long>(_estimatedBannerRevenue)));
  form.AddField("estInterstitialRevenue", std::to_string(static_cast<long long>(_estimatedInterstitialRevenue)));
  form.AddField("estRewardedRevenue", std::to_string(static_cast<long long>(_estimatedRewardedRevenue)));
  // Sent without waiting for the answer; the request runs on its own.
  engine::HttpClient::Post(VtxHq::VtxHqTrackerUrl() + "/updateSession", form, 0);
  _rewardedCountInCurrentSession = _interstitialCountInCurrentSession = _bannerCountInCurrentSession = 0;
  _estimatedBannerRevenue = _estimatedInterstitialRevenue = _estimatedRewardedRevenue = 0;
  // Also sets the stored duration back to 0, so the next legacy report counts only the seconds
  // after this one.
  ClearImpressionData();
}

std::string VtxHqSessionReporting::NewKey(const nlohmann::json& container) {
  std::int64_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(VtxHq::ServerTimeNow().time_since_epoch()).count();
  // Two periods closed within one second must not share a key: the server
  // keeps one record per key.
  std::string prefix = std::to_string(VtxHq::PlayerId()) + "_";
  // A second is taken if this object has already used it, even when its record is delivered and
  // gone, or if a stored record carries it, perhaps from an earlier launch. For player 7 with 1000
  // and 1001 taken, the key becomes "7_1002".
  auto taken = [&](std::int64_t s) {
    if (s <= _lastKeySeconds) return true;
    for (const auto& record : container["impressionDataList"])
      if (record.contains("k") && record["k"] == prefix + std::to_string(s)) return true;
    return false;
  };
  while (taken(seconds)) ++seconds;
  _lastKeySeconds = seconds;
  return prefix + std::to_string(seconds);
}

engine::Routine VtxHqSessionReporting::ImpressionReport(VtxHqSessionReporting* self, std::weak_ptr<bool> alive,
                                                        bool updateDuration) {
  if (!VtxHq::IsInitialized()) {
    self->_log.Error("Vertex HQ is NOT initialized yet!");
    self->_isSessionDataUpdateInProgress = false;
    co_return;
  }
  int d = Duration();
  // A resend passes updateDuration false and may go on with 0 seconds, since older records can
  // still be waiting. This return comes before StopInterval, so the interval loop keeps running.
  if (updateDuration && d <= 0) {
    self->_log.Error("Duration can NOT be lower than 1!");
    self->_isSessionDataUpdateInProgress = false;
    co_return;
  }
  // The loop rests while a request is out and starts again with a full wait once the records are
  // delivered.
  self->StopInterval();
  auto container = ReadContainer();
  std::string raw = RawImpressionData();
  // "{}" is the text ClearImpressionData writes, so it stands for no ads. Ads without any seconds
  // still make a record.
  if (d > 0 || raw != "{}") {
    std::string key = self->NewKey(container);
    self->_log.Info("NewSessionData: Duration: " + std::to_string(d) + ", ImpressionData: " + raw + " ");
    container["impressionDataList"].push_back(nlohmann::ordered_json{{"k", key}, {"d", d}, {"i", raw}});
    engine::PlayerPrefs::Batch batch;
    engine::PlayerPrefs::SetString(SentSessionDataKey, container.dump());
    // Duration and ads now live in the record. Left in place, they would be counted again in the
    // next one.
    self->ClearImpressionData();
  }
  // Remembers which records this request carries, older undelivered ones included, so that exactly
  // these can be removed after the answer.
  std::vector<std::string> keys;
  for (const auto& record : container["impressionDataList"])
    if (record.contains("k") && record["k"].is_string()) keys.push_back(record["k"].get<std::string>());
  if (keys.empty()) {
    // Nothing to send yet; the 30-second reports go on (a stopped loop here
    // would end them for a player who starts with nothing stored).
    self->StartInterval();
    self->_isSessionDataUpdateInProgress = false;
    co_return;
  }
  self->_log.Info("Sending Session Data:\n" + container.dump());
  engine::HttpForm form = VtxHq::CreateRequest();
  form.AddField("playerId", std::to_string(VtxHq::PlayerId()));
  form.AddField("sessionData", container.dump());
  auto response = std::make_shared<engine::HttpResponse>();
  co_yield VtxHqRequest::Send(VtxHq::VtxHqTrackerUrl() + "/updateSessionData", std::move(form), 10, response);
  // The object may have been destroyed during the wait, so this test comes before any use of self.
  if (!alive.lock()) co_return;
  // After a failure the records stay stored under their keys. If the server had taken them and
  // only the answer was lost, the repeat brings the same keys and does not count twice. The
  // interval loop stays off until a later report gets through.
  if (response->status != 200) {
    self->_log.Error("ReportSessionForNewMarketing FAILED!\n" + Failure(*response));
    // The records are stored; the retry adds no seconds.
    VtxHqRequest::AfterRetryDelay(
        VtxHqRequest::RetryDelay(*response, _retryInterval),
        [self, alive] {
          if (alive.lock()) self->Report(0, false);
        },
        std::string(_retrySessionDataKey), false);
    self->_isSessionDataUpdateInProgress = false;
    co_return;
  }
  // Records added while the request was out stay; only the sent ones go.
  auto stored = ReadContainer();
  auto& list = stored["impressionDataList"];
  for (const auto& key : keys) {
    // Walks from the back and tests before decrementing, so the unsigned index stops after 0
    // instead of wrapping: a size of 3 visits 2, 1, 0. One record is erased per key, and the break
    // leaves the loop before the changed list is read again.
    for (auto i = list.size(); i-- > 0;) {
      if (list[i].contains("k") && list[i]["k"] == key) {
        list.erase(i);
        break;
      }
    }
  }
  std::string joined;
  for (const auto& key : keys) joined += (joined.empty() ? "" : ",") + key;
  std::string existing = UpdatedSessionDataKeyString();
  {
    // Dropping the records and noting their keys belong together: a record removed without its key
    // being kept would never be confirmed to the server.
    engine::PlayerPrefs::Batch batch;
    engine::PlayerPrefs::SetString(SentSessionDataKey, list.empty() ? std::string("{}") : stored.dump());
    // New keys go at the end, which NotifyRoutine relies on: "7_990" stored and "7_1000,7_1001"
    // delivered give "7_990,7_1000,7_1001".
    engine::PlayerPrefs::SetString(UpdatedSessionDataKeysKey, existing.empty() ? joined : existing + "," + joined);
  }
  self->NotifyServer();
  self->StartInterval();
  self->_isSessionDataUpdateInProgress = false;
}

void VtxHqSessionReporting::NotifyServer() {
  // Takes the whole stored list, so keys whose earlier confirmation failed go along with the new
  // ones.
  std::string keys = UpdatedSessionDataKeyString();
  if (keys.empty()) {
    _log.Error("No keys to notify server!", "NotifyServer");
    return;
  }
  if (!VtxHq::IsInitialized()) {
    _log.Error("Vertex HQ is NOT initialized yet!");
    return;
  }
  _log.Info("Sending UpdateSessionDataSuccess with: " + keys);
  CoroutineController::StartCoroutine(NotifyRoutine(this, _alive, keys), VtxHqRequest::UniqueKey("NotifyRoutine"));
}

engine::Routine VtxHqSessionReporting::NotifyRoutine(VtxHqSessionReporting* self, std::weak_ptr<bool> alive,
                                                     std::string keys) {
  engine::HttpForm form = VtxHq::CreateRequest();
  form.AddField("keys", keys);
  auto response = std::make_shared<engine::HttpResponse>();
  co_yield VtxHqRequest::Send(VtxHq::VtxHqTrackerUrl() + "/updateSessionDataSuccess", std::move(form), 10, response);
  if (!alive.lock()) co_return;
  if (response->status == 200) {
    self->_log.Info("UpdateSessionDataSuccess successful");
    // Keys delivered while this confirmation was out are confirmed next time.
    std::string now = UpdatedSessionDataKeyString();
    // Cuts the confirmed keys off the front: with "7_1,7_2" sent and "7_1,7_2,7_3" stored now,
    // "7_3" remains. The comma test keeps "7_1" from matching the start of "7_10". An unchanged
    // list leaves nothing.
    std::string rest = now.size() > keys.size() && now.compare(0, keys.size(), keys) == 0 && now[keys.size()] == ','
                           ? now.substr(keys.size() + 1)
                           : std::string();
    engine::PlayerPrefs::SetString(UpdatedSessionDataKeysKey, rest);
    if (!rest.empty()) self->NotifyServer();
    co_return;
  }
  self->_log.Error("NotifyServer FAILED!\n" + Failure(*response));
  // The keys are still stored, and the retry reads the list anew, so keys delivered in the
  // meantime are included.
  VtxHqRequest::AfterRetryDelay(
      VtxHqRequest::RetryDelay(*response, _retryInterval),
      [self, alive] {
        if (alive.lock()) self->NotifyServer();
      },
      std::string(_retrySessionSuccessDataKey), false);
}

void VtxHqSessionReporting::StartInterval() {
  // The controller refuses a second routine under one key, so the old loop must go first. The wait
  // then begins again from zero.
  StopInterval();
  if (VtxHq::GameSettings().LegacyMarketingEnabled()) return;
  CoroutineController::StartCoroutine(IntervalRoutine(this, _alive), std::string(IntervalKey));
}

void VtxHqSessionReporting::StopInterval() {
  if (CoroutineController::IsCoroutineRunning(IntervalKey)) CoroutineController::StopCoroutine(IntervalKey);
}

engine::Routine VtxHqSessionReporting::IntervalRoutine(VtxHqSessionReporting* self, std::weak_ptr<bool> alive) {
  for (;;) {
    co_yield engine::WaitForSeconds{_sendSessionDataInterval};
    if (!alive.lock()) co_return;
    self->_log.Info("Interval arrived. Send Session Data!");
    bool wasRunning = self->_stopwatchRunning;
    // Measured before the stopwatch is stopped, then counted from zero again, so no second is
    // reported twice. While the game is paused this is 0 and the stopwatch stays stopped.
    int seconds = self->ElapsedSeconds();
    self->_stopwatchRunning = false;
    if (wasRunning) self->StartPeriod();
    // The ImpressionReport started from here may stop this very loop; a new one then begins after
    // delivery.
    self->Report(seconds, true);
  }
}

void VtxHqSessionReporting::ClearImpressionData() {
  // The map has to be emptied along with the stored text, or the next SaveAdWatched would write
  // the reported ads back.
  _impressionDataCollection.clear();
  engine::PlayerPrefs::Batch batch;
  engine::PlayerPrefs::SetString(RawImpressionDataKey, "{}");
  engine::PlayerPrefs::SetInt(DurationKey, 0);
}

void VtxHqSessionReporting::SaveAdWatched(const ImpressionData& impressionData) {
  std::string key = impressionData.Key();
  auto it = _impressionDataCollection.find(key);
  if (it == _impressionDataCollection.end()) {
    _impressionDataCollection[key] = impressionData;
  } else {
    // Ads with the same key share one entry: c of 2 and a new c of 1 give 3, and r is summed
    // likewise. The other fields keep the values of the first ad.
    it->second.c += impressionData.c;
    it->second.r += impressionData.r;
  }
  nlohmann::ordered_json container{{"impressionDataList", nlohmann::ordered_json::array()}};
  for (const auto& [k, d] : _impressionDataCollection) container["impressionDataList"].push_back(d.ToJson());
  // Written after every ad, so a sudden quit does not cost the ads of the open period.
  engine::PlayerPrefs::SetString(RawImpressionDataKey, container.dump());
}

void VtxHqSessionReporting::SaveAdWatched(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: ++_bannerCountInCurrentSession; break;
    case AdFormat::RewardedVideo: ++_rewardedCountInCurrentSession; break;
    case AdFormat::Interstitial: ++_interstitialCountInCurrentSession; break;
    // None and Native end here and leave neither a count nor an entry.
    default: _log.Error(std::string("Enter a valid AdFormat! Current AdFormat: ") + FormatName(format)); return;
  }
  // The format is not put into this entry; it shows only in the session counters that LegacyReport
  // sends.
  ImpressionData d;
  d.n = "NaN";
  d.c = 1;
  SaveAdWatched(d);
  _log.Info("Ad Watch is count");
}

void VtxHqSessionReporting::UpdateEstimatedAdRevenue(double revenue, AdFormat format) {
  // These totals are read and reset by LegacyReport alone, so without legacy marketing they would
  // just grow unsent.
  if (!VtxHq::GameSettings().LegacyMarketingEnabled()) {
    _log.Info("Can not update estimated ad revenues because legacy marketing is not enabled!");
    return;
  }
  if (format == AdFormat::RewardedVideo) _estimatedRewardedRevenue += revenue;
  if (format == AdFormat::Interstitial) _estimatedInterstitialRevenue += revenue;
  if (format == AdFormat::Banner) _estimatedBannerRevenue += revenue;
  _log.Info(std::string("Updated estimated ad revenue for ") + FormatName(format) + " by " + Invariant(revenue));
}

}  // namespace vtx
