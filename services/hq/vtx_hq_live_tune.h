#pragma once
// VtxHqLiveTune: picks a rendering quality (1 to 10) for the device: a stored
// result, else the server's suggestion, else a quick measurement of the frame
// rate. A finished search is stored and reported to HQ; the quick tune only
// applies its quality, and the next start measures again.
#include <utility>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/event.h"
#include "framework/runtime/vtx_log.h"
#include "services/hq/vtx_hq_fps_sampler.h"

namespace vtx {

class VtxHqLiveTune {
 public:
  enum class LiveTuneSource : int { None = 0, Remote = 1, Runtime = 2 };

  static constexpr int SampleRate = 10;
  static constexpr const char* QualitySettingKey = "qualitySetting";

  VtxHqLiveTune();
  virtual ~VtxHqLiveTune();
  VtxHqLiveTune(const VtxHqLiveTune&) = delete;
  VtxHqLiveTune& operator=(const VtxHqLiveTune&) = delete;

  engine::Event<int> QualitySettingsApplied;
  engine::Event<int, int, LiveTuneSource> TuningCompleted;
  bool IsTuningCompleted = false;
  VtxLog Log{"VtxHqLiveTune", DebugLevels::Info};

  bool IsLiveTuneEnabled();
  void SetIsLiveTuneEnabled(int value);

  void QuickTune();
  void TakeSnapshot(int durationSeconds);
  void ApplyResult();
  void ReportPerformance(int quality, int initialFps, int finalFps);

  int InitialWidth() const { return _initialWidth; }
  int InitialHeight() const { return _initialHeight; }
  int CurrentQualitySetting() const { return _currentQualitySetting; }
  int TargetFps() const { return _targetFps; }
  LiveTuneSource Source() const { return _source; }

 protected:
  virtual void SetQualitySetting(int quality);

 private:
  void OnInitialized(const nlohmann::json& parameters, bool liveTuneEnabled);
  void LoadConfig(const nlohmann::json& parameters);
  void ApplyAsConfig(int quality);
  bool CanBeTuned();
  void Apply(int quality);
  void Finish(int quality);
  void RecordSample(int quality, float fps);
  static int Round(float value);

  int _isLiveTuneEnabled = -1;
  bool _isLiveTuneEnabledFromGameSettings = false;
  LiveTuneSource _source = LiveTuneSource::None;
  int _receivedQualitySetting = 0;
  int _targetFps = 60;
  std::vector<std::pair<int, float>> _previousSamples;  // in the order measured
  VtxHqFpsSampler _fpsSampler;
  int _initialWidth = 0, _initialHeight = 0;
  int _initialFps = -1;
  float _fpsOnPreviousSnapshot = -1, _fpsOnlastSnapshot = -1;
  bool _waitingForApplyResult = false;
  bool _isConfigApplied = false;
  int _previousQualitySetting = 10, _currentQualitySetting = 10;
  int _minInitialFpsLimit = 20;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vtx
