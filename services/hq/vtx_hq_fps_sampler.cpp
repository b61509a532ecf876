/*
 * Estimates the frame rate from a series of real-time samples. A coroutine waits between samples,
 * turns each frame's duration into a rate, and at the end averages those close to the mean before
 * calling back.
 */
#include "services/hq/vtx_hq_fps_sampler.h"

#include <cmath>

#include "engine/core/time.h"
#include "framework/runtime/coroutine_controller.h"
#include "services/hq/vtx_hq_request.h"

namespace vtx {

float VtxHqFpsSampler::Mean(const std::vector<float>& values) {
  if (values.empty()) return 0;
  double sum = 0;
  for (float v : values) sum += v;
  return static_cast<float>(sum / static_cast<double>(values.size()));
}

float VtxHqFpsSampler::StandardDeviation(const std::vector<float>& values) {
  if (values.empty()) return 0;
  double mean = Mean(values), sum = 0;
  for (float v : values) sum += (v - mean) * (v - mean);
  return static_cast<float>(std::sqrt(sum / static_cast<double>(values.size())));
}

std::vector<float> VtxHqFpsSampler::SkipOutliers(const std::vector<float>& values, float k) {
  float mean = Mean(values);
  float deviation = StandardDeviation(values);
  std::vector<float> kept;
  for (float v : values)
    if (std::fabs(v - mean) <= k * deviation) kept.push_back(v);
  return kept;
}

void VtxHqFpsSampler::TakeSample(int sampleCount, int sampleRate, std::function<void(float)> callback) {
  _snapshots->clear();
  CoroutineController::StartCoroutine(SampleRoutine(_snapshots, sampleCount, sampleRate, std::move(callback)),
                                      VtxHqRequest::UniqueKey("SampleRoutine"));
}

// Static, with shared ownership of the samples, so the routine does not depend on the sampler
// staying alive.
engine::Routine VtxHqFpsSampler::SampleRoutine(std::shared_ptr<std::vector<float>> snapshots, int count, int rate,
                                               std::function<void(float)> callback) {
  while (static_cast<int>(snapshots->size()) < count) {
    // A rate of 10 waits 0.1 seconds; the rate must be above zero.
    co_yield engine::WaitForSecondsRealtime{1.0f / static_cast<float>(rate)};
    float dt = engine::Time::UnscaledDeltaTime();
    // A frame without duration has no rate; it is not counted, and the loop waits for another.
    if (dt > 0) snapshots->push_back(1.0f / dt);
  }
  // With samples 60, 60, 60 and 20 the mean is 50 and the deviation about 17.3; 20 lies 30 away
  // and is dropped, giving 60.
  float average = Mean(SkipOutliers(*snapshots, 1.0f));
  if (callback) callback(average);
}

}  // namespace vtx
