#pragma once
// FramePacer: sleeps until the next frame is due at the target frame rate.
// Deadlines advance by whole frame periods so a short frame is not paid back
// by a long one; a frame that ran late moves the schedule instead of firing a
// burst of catch-up frames. The clock and the sleep are injectable for tests.
#include <chrono>
#include <functional>

namespace engine {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  using NowFn = std::function<Clock::time_point()>;
  using SleepFn = std::function<void(Clock::duration)>;

  FramePacer();
  FramePacer(NowFn now, SleepFn sleep);

  // Frames per second; 0 or less: no waiting. Unset: Screen::TargetFrameRate().
  void SetTargetFrameRate(int fps) { _fps = fps; _explicit = true; }
  int TargetFrameRate() const;
  void Wait();
  void Reset() { _started = false; }

 private:
  NowFn _now;
  SleepFn _sleep;
  int _fps = 0;
  bool _explicit = false;
  bool _started = false;
  Clock::time_point _next;
};

}  // namespace engine
