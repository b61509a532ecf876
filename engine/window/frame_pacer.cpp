#include "engine/window/frame_pacer.h"

#include <thread>

#include "engine/core/screen.h"

namespace engine {

FramePacer::FramePacer()
    : FramePacer([] { return Clock::now(); }, [](Clock::duration d) { std::this_thread::sleep_for(d); }) {}

FramePacer::FramePacer(NowFn now, SleepFn sleep) : _now(std::move(now)), _sleep(std::move(sleep)) {}

int FramePacer::TargetFrameRate() const { return _explicit ? _fps : Screen::TargetFrameRate(); }

void FramePacer::Wait() {
  int fps = TargetFrameRate();
  Clock::time_point now = _now();
  if (fps <= 0) {
    _started = false;
    return;
  }
  auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
  if (!_started) {
    _started = true;
    _next = now + period;
    return;
  }
  if (now < _next) {
    _sleep(_next - now);
    _next += period;
    // A sleep that overslept by more than a frame must not leave the
    // schedule in the past.
    if (_now() > _next) _next = _now() + period;
  } else {
    // Late: start the schedule again from now.
    _next = now + period;
  }
}

}  // namespace engine
