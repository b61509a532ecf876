/*
 * Drives the quality search from measured frame rates. Once HQ is initialized, LoadConfig applies
 * a stored or suggested quality or falls back to QuickTune. From then on TakeSnapshot and
 * ApplyResult alternate: the first measures and raises a waiting flag, the second compares the
 * last two averages and either moves on through SetQualitySetting or ends through Finish. Measured
 * qualities are remembered, so a search that comes back to one ends with the best sample.
 * Callbacks hold a weak token because they may outlive the tuner.
 */
#include "services/hq/vtx_hq_live_tune.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/screen.h"
#include "engine/platform/player_prefs.h"
#include "engine/window/vertical_sync.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_helper.h"
#include "services/hq/vtx_hq_request.h"

namespace vtx {

namespace {

std::string Fps(float value) {
  char buf[32];
  // to_chars ignores the locale and writes the shortest text that reads back as the same float, so
  // 24.5 is logged as "24.5".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

}  // namespace

VtxHqLiveTune::VtxHqLiveTune() {
  std::weak_ptr<bool> alive = _alive;
  VtxHq::DoAfterInitialized([this, alive](const nlohmann::json& parameters, const VtxHqGameSettings& settings) {
    if (alive.lock()) OnInitialized(parameters, settings.LiveTuneEnabled());
  });
}

VtxHqLiveTune::~VtxHqLiveTune() { *_alive = false; }

// In the default rounding mode halves go to the even neighbour: 7.5 gives 8, but 6.5 gives 6. The
// midpoints in ApplyResult depend on this.
int VtxHqLiveTune::Round(float value) { return static_cast<int>(std::nearbyint(value)); }

bool VtxHqLiveTune::IsLiveTuneEnabled() {
  // -1 means the preference hasn't been read yet. Without a stored value the switch counts as on
  // and is cached as 1, but nothing is written. Any stored value other than 1 is off, and the game
  // settings must agree in either case.
  if (_isLiveTuneEnabled == -1) {
    if (!engine::PlayerPrefs::HasKey("LiveTuneEnabled")) {
      _isLiveTuneEnabled = 1;
      return _isLiveTuneEnabledFromGameSettings;
    }
    _isLiveTuneEnabled = engine::PlayerPrefs::GetInt("LiveTuneEnabled", 1);
  }
  return _isLiveTuneEnabled == 1 && _isLiveTuneEnabledFromGameSettings;
}

void VtxHqLiveTune::SetIsLiveTuneEnabled(int value) {
  _isLiveTuneEnabled = value;
  engine::PlayerPrefs::SetInt("LiveTuneEnabled", value);
}

void VtxHqLiveTune::OnInitialized(const nlohmann::json& parameters, bool liveTuneEnabled) {
  _isLiveTuneEnabledFromGameSettings = liveTuneEnabled;
  if (!IsLiveTuneEnabled()) return;
  // Read before a quality is applied, so a handler of QualitySettingsApplied can't have changed
  // the size yet.
  _initialWidth = engine::Screen::Width();
  _initialHeight = engine::Screen::Height();
  _source = LiveTuneSource::None;
  std::weak_ptr<bool> alive = _alive;
  // LoadConfig runs in a later callback, when the referenced parameters may be gone, so the
  // callback owns a copy.
  nlohmann::json copy = parameters;
  CoroutineController::DoAfterFixedUpdate([this, alive, copy] {
    if (alive.lock()) LoadConfig(copy);
  });
}

void VtxHqLiveTune::LoadConfig(const nlohmann::json& parameters) {
  // A missing or negative value counts as no result. A stored one also sets IsTuningCompleted,
  // which makes CanBeTuned and ApplyResult turn down further work.
  int stored = engine::PlayerPrefs::GetInt(QualitySettingKey, -1);
  if (stored >= 0) {
    IsTuningCompleted = true;
    _receivedQualitySetting = stored;
    Log.Info("Local Config will be applied. QualitySetting: " + std::to_string(stored));
    ApplyAsConfig(stored);
    return;
  }
  if (!InternetConnectionController::HasConnection()) {
    QuickTune();
    return;
  }
  // No object, no such key and an explicit null are all treated as no suggestion, and the device
  // measures for itself.
  auto it = parameters.is_object() ? parameters.find(QualitySettingKey) : parameters.end();
  if (!parameters.is_object() || it == parameters.end() || it->is_null()) {
    Log.Info("Server did NOT return any QualitySetting");
    QuickTune();
    return;
  }
  std::optional<int> quality;
  if (it->is_number_integer()) {
    quality = it->get<int>();
  } else if (it->is_string()) {
    const auto& text = it->get_ref<const std::string&>();
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "7" is taken, "7a" is malformed.
    if (ec == std::errc() && end == text.data() + text.size()) quality = value;
  }
  if (!quality) {
    Log.Error("Server returned MALFORMED QualitySetting");
    QuickTune();
    return;
  }
  _source = LiveTuneSource::Remote;
  // Kept unclamped for the comparison in Finish. SetQualitySetting does the clamping, so a
  // suggestion of 12 is applied as 10.
  _receivedQualitySetting = *quality;
  Log.Info("Received QualitySetting from Server. QualitySetting: " + std::to_string(*quality));
  ApplyAsConfig(*quality);
}

void VtxHqLiveTune::ApplyAsConfig(int quality) {
  Log.Info("Config will be applied. QualitySetting: " + std::to_string(quality));
  // Makes ApplyResult treat the first snapshot after a config as a baseline only.
  _isConfigApplied = true;
  SetQualitySetting(quality);
}

bool VtxHqLiveTune::CanBeTuned() {
  if (!IsLiveTuneEnabled()) {
    Log.Info("LiveTune is DISABLED");
    return false;
  }
  if (IsTuningCompleted) {
    Log.Info("Tuning is already completed");
    return false;
  }
  // The snapshot callback shifts the last average into the previous one. A second snapshot before
  // ApplyResult would push out the value the pending result must be compared with.
  if (_waitingForApplyResult) {
    Log.Warning("There is unapplied results. Snapshot will NOT be taken");
    return false;
  }
  return true;
}

void VtxHqLiveTune::QuickTune() {
  if (!CanBeTuned()) return;
  Log.Info("QuickTune is started. Taking sample");
  std::weak_ptr<bool> alive = _alive;
  _fpsSampler.TakeSample(30, 15, [this, alive](float average) {
    if (!alive.lock()) return;
    RecordSample(_currentQualitySetting, average);
    // With a target of 60 the limit is 45 FPS: 46 is left alone, 45 is tuned.
    if (average / static_cast<float>(_targetFps) > 0.75f) {
      Log.Info("Average FPS: " + Fps(average) + ", No need to QuickTune!");
      return;
    }
    _initialFps = static_cast<int>(average);
    // Maps 0 FPS to quality 1 and the target to 10. At 40 FPS and a target of 60 this gives 40 * 9
    // / 60 + 1 = 7. Rates above three quarters of the target have returned already, so the result
    // here is at most 8.
    int q = std::clamp(Round(average * 9.0f / static_cast<float>(_targetFps) + 1.0f), 1, 10);
    Log.Info("QuickTune is finished. Average FPS: " + Fps(average) + ", QualitySetting: " + std::to_string(q));
    // Applied, not final: one short sample (a level being built, a
    // notification) must not hold a device at a low quality for good, so
    // nothing is stored or reported and the next start measures again.
    SetQualitySetting(q);
  });
}

void VtxHqLiveTune::TakeSnapshot(int durationSeconds) {
  if (!CanBeTuned()) return;
  Log.Info("Taking Snapshot");
  std::weak_ptr<bool> alive = _alive;
  _fpsSampler.TakeSample(durationSeconds * SampleRate, SampleRate, [this, alive](float average) {
    if (!alive.lock()) return;
    Log.Info("## Average FPS: " + Fps(average));
    RecordSample(_currentQualitySetting, average);
    // Only the first snapshot may set the initial rate, and only when no quick tune has set it
    // before; -1 marks it as unset.
    if (_fpsOnlastSnapshot <= 0 && _initialFps == -1) {
      _initialFps = static_cast<int>(average);
      Log.Info("Initial FPS: " + std::to_string(_initialFps));
    }
    _waitingForApplyResult = true;
    _fpsOnPreviousSnapshot = _fpsOnlastSnapshot;
    _fpsOnlastSnapshot = average;
  });
}

void VtxHqLiveTune::ApplyResult() {
  if (IsTuningCompleted) {
    Log.Info("Tuning is already completed");
    return;
  }
  if (!_waitingForApplyResult) {
    Log.Info("No Snapshot to Apply");
    return;
  }
  // With no earlier average there is nothing to compare the applied config with. Clearing the flag
  // lets the next snapshot through, and this one then serves as its predecessor.
  if (_isConfigApplied && _fpsOnPreviousSnapshot < 0) {
    Log.Info("Config applied but previous snapshot is NOT available. Wait for next capture.");
    _waitingForApplyResult = false;
    return;
  }
  _waitingForApplyResult = false;
  float last = _fpsOnlastSnapshot;
  // 20 FPS or less lowers the target at any quality, 40 or less only at quality 5 or below.
  // Nothing in this class raises it to 60 again.
  if (last <= static_cast<float>(_minInitialFpsLimit) ||
      (_currentQualitySetting <= 5 && last <= static_cast<float>(_minInitialFpsLimit * 2)))
    _targetFps = 30;
  float target = static_cast<float>(_targetFps);
  float ratio = last / target;
  // A share of the target, not of the earlier rate. On a first snapshot the previous value is
  // still -1, so 48 FPS against 60 reads as (48 + 1) / 60 = 0.82 and ends up in the "Got better"
  // branch, which scales the quality by the measured rate.
  float increase = (last - _fpsOnPreviousSnapshot) / target;
  Log.Info("FpsToTarget: " + Fps(ratio) + ",\nIncreaseInLastTry: " + Fps(increase) +
           ",\nFpsOnPreviousSnapshot: " + Fps(_fpsOnPreviousSnapshot) +
           ",\nCurrentQualitySetting: " + std::to_string(_currentQualitySetting));
  auto middle = [this] {
    return Round(static_cast<float>(_previousQualitySetting + _currentQualitySetting) * 0.5f);
  };
  if (ratio > 0.9f) {
    // A jump this large suggests the quality was cut further than needed. Going from 10 to 4 with
    // 35 rising to 59 FPS gives an increase of 0.4, so the midpoint 7 is tried. The check for a
    // previous snapshot keeps the -1 marker from looking like such a jump.
    if (ratio > 0.95f && increase > 0.3f && _fpsOnPreviousSnapshot >= 0) {
      Log.Info("Target FPS is reached. But There was too big difference try higher value");
      int m = middle();
      SetQualitySetting(m == _currentQualitySetting ? _currentQualitySetting + 1 : m);
      return;
    }
    Log.Info("Target FPS is reached");
    Finish(_currentQualitySetting);
    return;
  }
  // Less than 3 FPS of change at a target of 60 means the last step hardly mattered, so the search
  // ends here.
  if (std::fabs(increase) < 0.05f) {
    Log.Info("Nothing changed on last try, stay! targetFrameRate:" + Fps(last));
    Finish(_currentQualitySetting);
    return;
  }
  // At a target of 60 this is a loss of more than 12 FPS. After a step from 4 to 8 the midpoint 6
  // is tried; if the midpoint is the current quality, one step down keeps the search moving.
  if (increase < -0.2f) {
    Log.Info("Gone too bad, try lower value");
    int m = middle();
    SetQualitySetting(m == _currentQualitySetting ? _currentQualitySetting - 1 : m);
    return;
  }
  if (increase >= -0.05f) {
    Log.Info("Got better");
    // The same mapping as in QuickTune, used only if it lowers the quality. At 40 of 60 FPS it
    // gives 7: from 10 the search goes to 7, from 5 it goes one step down to 4.
    int c = std::clamp(Round(last * 9.0f / target + 1.0f), 1, 10);
    SetQualitySetting(c < _currentQualitySetting ? c : _currentQualitySetting - 1);
    return;
  }
  Log.Info("Gone a little bad, go back and stay");
  SetQualitySetting(_previousQualitySetting);
  Finish(_currentQualitySetting);
}

void VtxHqLiveTune::SetQualitySetting(int quality) {
  int q = std::clamp(quality, 1, 10);
  // The tuner starts at 10, so a stored or suggested 10 lands here. It is still applied so that
  // listeners hear of it, but the previous quality is left as it was.
  if (q == _currentQualitySetting) {
    Apply(q);
    return;
  }
  for (const auto& [sampled, fps] : _previousSamples) {
    if (sampled != q) continue;
    Log.Info("We are in a loop, choose best sample and continue");
    int bestQuality = 0;
    float bestFps = 0;
    for (const auto& [candidate, candidateFps] : _previousSamples) {
      // The strict comparison lets the earliest measured sample win a tie.
      if (candidateFps > bestFps) {
        bestQuality = candidate;
        bestFps = candidateFps;
      }
    }
    Log.Info("## BEST SAMPLE: QualitySetting: " + std::to_string(bestQuality) + ", FPS: " + Fps(bestFps));
    // Finish reports this field as the final rate, so it must belong to the chosen sample and not
    // to the latest snapshot.
    _fpsOnlastSnapshot = bestFps;
    _previousQualitySetting = _currentQualitySetting;
    _currentQualitySetting = std::clamp(bestQuality, 1, 10);
    Apply(_currentQualitySetting);
    Finish(_currentQualitySetting);
    return;
  }
  Log.Info("Set QualitySetting: " + std::to_string(q));
  _previousQualitySetting = _currentQualitySetting;
  _currentQualitySetting = q;
  Apply(q);
}

void VtxHqLiveTune::Apply(int quality) {
  engine::Screen::SetTargetFrameRate(_targetFps);
  // The frame rate is the target's, not the display's refresh.
  engine::VerticalSync::Set(false);
  QualitySettingsApplied.Raise(quality);
}

void VtxHqLiveTune::Finish(int quality) {
  IsTuningCompleted = true;
  int last = static_cast<int>(_fpsOnlastSnapshot);
  Log.Info("Best value for Quality Setting is: " + std::to_string(quality) +
           ", best FPS available: " + Fps(_fpsOnlastSnapshot));
  engine::PlayerPrefs::SetInt(QualitySettingKey, quality);
  // Replaces the target set by Apply with the rate the device really reached, cut to a whole
  // number: 47.8 becomes 47.
  engine::Screen::SetTargetFrameRate(last);
  // A search that ends on the server's own suggestion stays Remote. Without a suggestion the
  // received value is 0, which no quality from 1 to 10 equals, so the source becomes Runtime.
  if (quality != _receivedQualitySetting) _source = LiveTuneSource::Runtime;
  ReportPerformance(quality, _initialFps, last);
  TuningCompleted.Raise(quality, last, _source);
}

// The first sample of a quality stands. SetQualitySetting reads this list to notice that the
// search has come back to a measured quality.
void VtxHqLiveTune::RecordSample(int quality, float fps) {
  for (const auto& sample : _previousSamples) {
    if (sample.first == quality) {
      Log.Warning("Sample is ALREADY recorded");
      return;
    }
  }
  _previousSamples.emplace_back(quality, fps);
}

namespace {

engine::Routine ReportRoutine(engine::HttpForm form, VtxLog* log, std::weak_ptr<bool> alive) {
  auto response = std::make_shared<engine::HttpResponse>();
  co_yield VtxHqRequest::Send(VtxHq::VtxHqTrackerUrl() + "/performance", std::move(form), 0, response);
  // `log` points into the tuner, which may have been destroyed during the request, so this check
  // must come before its first use.
  if (!alive.lock()) co_return;
  nlohmann::json answer;
  if (response->status != 200) {
    log->Error("Performance report REJECTED! responseCode: " + std::to_string(response->status) +
               " errorCode: " + response->body.substr(0, 300));
  } else if (VtxHqHelper::GetServerResult(response->body, answer)) {
    log->Info("Performance report is sent!");
  }
}

}  // namespace

void VtxHqLiveTune::ReportPerformance(int quality, int initialFps, int finalFps) {
  if (!VtxHq::IsInitialized() || !VtxHq::Config()) {
    Log.Error("VtxHq is NOT Initialized yet!");
    return;
  }
  Log.Info("PerformanceReport:\nplayerId:" + std::to_string(VtxHq::PlayerId()) +
           "\ngameId: " + std::to_string(VtxHq::Config()->GameId) + "\nqualitySetting: " + std::to_string(quality) +
           "\ninitialFps: " + std::to_string(initialFps) + "\nfinalFps: " + std::to_string(finalFps));
  engine::HttpForm form = VtxHq::CreateRequest();
  form.AddField("deviceModel", VtxHq::Config()->DeviceModel);
  form.AddField("deviceOs", VtxHq::Config()->DeviceOs);
  form.AddField("qualitySetting", std::to_string(quality));
  form.AddField("initialFps", std::to_string(initialFps));
  form.AddField("finalFps", std::to_string(finalFps));
  // Lets the server leave the sender's own reports out of his suggestion.
  form.AddField("playerId", std::to_string(VtxHq::PlayerId()));
  CoroutineController::StartCoroutine(ReportRoutine(std::move(form), &Log, _alive), VtxHqRequest::UniqueKey("ReportRoutine"));
}

}  // namespace vtx
