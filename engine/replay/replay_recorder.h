#pragma once
// ReplayRecorder: the one place the outside world reaches the game. Every
// frame's step, each touch and key, pause and focus, the screen's size,
// each network answer with the frame it was delivered on and the network's
// clock pass through it; recording keeps them, playing back puts the
// recorded ones in their place and lets nothing else in (no request leaves,
// a person's touches and keys are ignored).
//
// One recorder at a time: it installs itself on the pointer queue, the
// keyboard, the HTTP client and its clock, and takes itself off when it goes.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/keyboard.h"
#include "engine/platform/http_client.h"
#include "engine/replay/replay_recording.h"
#include "engine/ui/pointer_input.h"

namespace engine {

class World;

class ReplayRecorder final : PointerInput::Tap, Keyboard::Tap, HttpTap {
 public:
  enum class Mode { Record, Play };
  // Past this the recording stops growing (hours of play at a few KB a
  // minute): a session left running for days keeps its memory.
  static constexpr std::size_t MaxEventBytes = 8u << 20;
  // The network's clock as recorded moves in steps of this many seconds.
  static constexpr double ClockTick = 0.05;

  // Records into `header` (its build, seed, settings and store already
  // filled in).
  explicit ReplayRecorder(ReplayRecording header);
  // Plays `recording` back.
  static ReplayRecorder Playing(ReplayRecording recording);
  ~ReplayRecorder() override;
  ReplayRecorder(ReplayRecorder&&) = delete;

  Mode GetMode() const { return _mode; }

  // Before each frame: recording keeps the step (a steady-clock step is
  // first rounded to whole milliseconds, the rest carried to the next frame,
  // so that a player's frames cost a byte); playing back delivers the keys,
  // pause and focus changes and screen size due before this frame, and sets
  // the step.
  void BeginFrame(World& world, float& delta, bool realTime = false);
  // Pause and focus from the platform: recorded and passed on, or ignored
  // while a recording plays.
  void Pause(World& world, bool paused);
  void Focus(World& world, bool focused);

  // The frames of the recording being played; frames recorded so far.
  std::int64_t Frames() const;
  bool Full() const { return _full; }

  // The recording so far, with the frame count (the recorder goes on).
  ReplayRecording Snapshot() const;
  // The recording so far, saved as folder/session-<milliseconds>.replay (the
  // folder made if need be): the path, or empty with `error` set. Only while
  // recording.
  std::string SaveSession(const std::string& folder, std::string& error) const;

 private:
  enum Tag : std::uint8_t {
    StepExact = 1, StepMs, Pointer, Key, PauseOn, PauseOff, FocusOn, FocusOff, Reply, NetClock, ScreenSize,
    // A real-time step a millisecond longer or shorter than the one before:
    // at 60 frames a second two frames in three, a byte each.
    StepMsUp, StepMsDown
  };
  // How a touch's place is written: two floats, two whole pixels, or whole
  // pixels from where that finger was at its touch before.
  enum PointerPlace : int { PointerExact = 0, PointerWhole = 1, PointerNearLast = 2 };
  struct Recorded {
    std::int64_t frame = 0;
    Tag tag = StepExact;
    float step = 0;
    PointerInput::Event pointer;
    int value = 0;
    int value2 = 0;
    double clock = 0;
  };
  struct RecordedAnswer {
    std::int64_t frame = 0;
    bool atPost = false;
    HttpResponse response;
  };

  ReplayRecorder(Mode mode, ReplayRecording recording);
  void Install();
  bool ParseEvents(std::string& error);

  // Recording.
  void Put(Tag tag, std::int64_t frame);
  void Taken(std::vector<PointerInput::Event>& events) override;
  bool Pressed(KeyCode key) override;
  void Delivered(std::uint64_t request, const HttpResponse& response, bool atPost) override;
  bool Plays() const override { return _mode == Mode::Play; }
  bool Answer(std::uint64_t request, bool atPost, HttpResponse& response) override;
  double ClockNow();

  Mode _mode;
  ReplayRecording _recording;
  bool _full = false;
  std::int64_t _lastFrame = 0;   // of the last event written
  std::int64_t _frames = 0;      // frames begun
  std::uint32_t _stepBits = 0;   // the step in force
  bool _hasStep = false;
  std::int64_t _stepMs = 0;
  double _carry = 0;             // of the rounding of real-time steps
  int _screenW = -1, _screenH = -1;
  std::int64_t _clockFrame = -1;
  double _clockValue = 0;
  std::int64_t _clockTicks = 0;
  std::map<int, Vector2> _lastAt;  // each finger's last recorded position

  // Playing back.
  std::vector<Recorded> _between;  // steps, keys, pause, focus, screen: before a frame
  std::size_t _nextBetween = 0;
  std::vector<Recorded> _pointers;
  std::size_t _nextPointer = 0;
  std::vector<Recorded> _clocks;
  std::size_t _nextClock = 0;
  std::map<std::uint64_t, RecordedAnswer> _answers;
  float _step = 1.0f / 60.0f;
  bool _parsed = false;

 public:
  // Why a recording could not be played (empty when it can).
  const std::string& Error() const { return _error; }

 private:
  std::string _error;
};

}  // namespace engine
