/*
 * Each call looks up the current world and works on that world's clock state, so changing the
 * current world changes the clock being read. Without a current world, calls share a static
 * fallback that only the setters here alter.
 */
#include "engine/core/time.h"

#include "engine/core/world.h"

namespace engine {
namespace {
Time::State& S() {
  static Time::State fallback;
  World* w = World::Current();
  return w ? w->TimeState() : fallback;
}
}  // namespace

float Time::DeltaTime() { return S().inFixedTimeStep ? S().fixedDeltaTime : S().deltaTime; }
float Time::UnscaledDeltaTime() { return S().unscaledDeltaTime; }
float Time::GetTime() { return static_cast<float>(S().inFixedTimeStep ? S().fixedTime : S().time); }
double Time::TimeAsDouble() { return S().time; }
float Time::UnscaledTime() { return static_cast<float>(S().unscaledTime); }
float Time::RealtimeSinceStartup() { return static_cast<float>(S().unscaledTime); }
float Time::FixedDeltaTime() { return S().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float step) {
  // A zero or negative step is ignored and the old one stays.
  if (step > 0) S().fixedDeltaTime = step;
}
float Time::FixedTime() { return static_cast<float>(S().fixedTime); }
float Time::TimeScale() { return S().timeScale; }
// Negative scales become 0, which stops scaled time.
void Time::SetTimeScale(float scale) { S().timeScale = scale < 0 ? 0 : scale; }
std::int64_t Time::FrameCount() { return S().frameCount; }
bool Time::InFixedTimeStep() { return S().inFixedTimeStep; }

}  // namespace engine
