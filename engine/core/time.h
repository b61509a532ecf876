#pragma once
// Time of the current world: scaled and unscaled frame delta, game time, real
// time since start, the fixed step and the time scale.
#include <cstdint>

namespace engine {

class Time {
 public:
  struct State {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double time = 0;          // game time: sum of scaled deltas
    double unscaledTime = 0;  // sum of unscaled deltas
    double fixedTime = 0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    float timeScale = 1;
    std::int64_t frameCount = 0;
    bool inFixedTimeStep = false;
  };

  // Inside FixedUpdate these read the fixed step, as the game code expects.
  static float DeltaTime();
  static float UnscaledDeltaTime();
  static float GetTime();
  static double TimeAsDouble();
  static float UnscaledTime();
  static float RealtimeSinceStartup();
  static float FixedDeltaTime();
  static void SetFixedDeltaTime(float step);
  static float FixedTime();
  static float TimeScale();
  static void SetTimeScale(float scale);
  static std::int64_t FrameCount();
  static bool InFixedTimeStep();
};

}  // namespace engine
