#pragma once
// VtxHqFpsSampler: measures the frame rate by sampling frame durations at a
// fixed rate of real time.
#include <functional>
#include <memory>
#include <vector>

#include "engine/routine/routine.h"
#include "framework/runtime/vtx_log.h"

namespace vtx {

class VtxHqFpsSampler {
 public:
  VtxLog Log{"VtxHqFpsSampler", DebugLevels::Info};

  // Calls back with the mean frame rate of `sampleCount` samples taken
  // `sampleRate` times a second, outliers (beyond one deviation) dropped.
  void TakeSample(int sampleCount, int sampleRate, std::function<void(float)> callback);

  static float StandardDeviation(const std::vector<float>& values);
  // The values within k deviations of the mean, in their order.
  static std::vector<float> SkipOutliers(const std::vector<float>& values, float k);
  static float Mean(const std::vector<float>& values);

 private:
  static engine::Routine SampleRoutine(std::shared_ptr<std::vector<float>> snapshots, int count, int rate,
                                       std::function<void(float)> callback);
  std::shared_ptr<std::vector<float>> _snapshots = std::make_shared<std::vector<float>>();
};

}  // namespace vtx
