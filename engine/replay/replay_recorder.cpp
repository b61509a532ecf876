/*
 * Turns a run's inputs into a compact stream of bytes and back again. While recording, BeginFrame
 * and the taps append events through Put, each with a head byte giving its kind and the frames
 * since the last, and then its own fields. For playing, ParseEvents decodes the whole stream up
 * front into queues by kind, which BeginFrame, Taken, ClockNow and Answer consume as the frame
 * count reaches them. Both sides keep the same running state (last step, last finger places, clock
 * ticks), so a change to how one is written needs the same change in the reader.
 */
#include "engine/replay/replay_recorder.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/http_client_clock.h"
#include "engine/replay/tape_codec.h"

namespace engine {

namespace {

// The head byte of an event: its tag in the low four bits, the frames since
// the event before in the high four (15: a varint of the rest follows).
constexpr int kShortFrames = 15;

// Steps are compared by their bits, so a step counts as unchanged only when playback would give
// back exactly the same float.
std::uint32_t BitsOf(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// Below 1e7 a float holds every whole number exactly, so such a place survives the trip through an
// integer unchanged.
bool Whole(float f) { return std::isfinite(f) && std::fabs(f) < 1e7f && f == std::floor(f); }

// A touch's finger, how its place is written and its phase, in one byte for
// the first eight fingers (a finger of a negative number, which nothing
// makes, costs five and comes back all the same).
std::uint64_t PackPointer(const PointerInput::Event& e, int placed) {
  // Finger 2, near its last place (2), phase 1 packs to 32 + 8 + 1 = 41. Going through 32 bits
  // first keeps a negative id from filling the upper half with ones.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(e.pointerId)) << 4) |
         static_cast<std::uint64_t>(placed << 2) | static_cast<std::uint64_t>(e.phase);
}

double RealSeconds() {
  using Clock = std::chrono::steady_clock;
  // Seconds count from the first call, so a recording's clock starts near zero.
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

ReplayRecorder::ReplayRecorder(ReplayRecording header) : ReplayRecorder(Mode::Record, std::move(header)) {}

// The object is built straight in the caller's variable, never moved; the taps and the clock
// source hold its address, so it must stay where it was made.
ReplayRecorder ReplayRecorder::Playing(ReplayRecording recording) { return ReplayRecorder(Mode::Play, std::move(recording)); }

ReplayRecorder::ReplayRecorder(Mode mode, ReplayRecording recording) : _mode(mode), _recording(std::move(recording)) {
  if (_mode == Mode::Record) {
    // Only the header's settings are kept: a header that came with events would otherwise mix them
    // with the new run's.
    _recording.events.clear();
    _recording.frames = 0;
  } else if (!ParseEvents(_error)) {
    // A recording that does not parse installs nothing, and Error() tells the caller why.
    return;
  }
  Install();
}

ReplayRecorder::~ReplayRecorder() {
  PointerInput::SetTap(nullptr);
  Keyboard::SetTap(nullptr);
  HttpClient::SetTap(nullptr);
  HttpClientClock::UseRealTime();
}

void ReplayRecorder::Install() {
  PointerInput::SetTap(this);
  Keyboard::SetTap(this);
  HttpClient::SetTap(this);
  HttpClientClock::SetSource([this] { return ClockNow(); });
}

std::int64_t ReplayRecorder::Frames() const { return _mode == Mode::Play ? _recording.frames : _frames; }

std::string ReplayRecorder::SaveSession(const std::string& folder, std::string& error) const {
  if (GetMode() != Mode::Record) {
    error = "nothing is being recorded";
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string path = (std::filesystem::path(folder) / ("session-" + std::to_string(stamp) + ".replay")).string();
  if (!Snapshot().Save(path, error)) return {};
  return path;
}

ReplayRecording ReplayRecorder::Snapshot() const {
  ReplayRecording copy = _recording;
  // While recording, the count lives in _frames and the held recording's own stays 0, so it is
  // filled in on the copy.
  copy.frames = _frames;
  return copy;
}

// ---- recording -------------------------------------------------------------

void ReplayRecorder::Put(Tag tag, std::int64_t frame) {
  // The event in hand is still written whole after the limit is met; callers check _full before
  // the next, so the stream does not stop halfway through an event.
  if (_recording.events.size() >= MaxEventBytes) {
    if (!_full) Debug::LogWarning("Replay: the recording is full; what follows is not kept");
    _full = true;
  }
  std::string& out = _recording.events;
  std::int64_t gap = frame - _lastFrame;
  if (gap < 0) gap = 0;  // never back: a late event belongs to the frame in hand
  _lastFrame += gap;
  // A touch (tag 3) three frames on is the single byte 0x33; a gap of 20 puts 15 in the high bits
  // and a varint of 5 after it, and a gap of exactly 15 a varint of 0.
  if (gap < kShortFrames) {
    out.push_back(static_cast<char>(tag | (gap << 4)));
  } else {
    out.push_back(static_cast<char>(tag | (kShortFrames << 4)));
    tape::PutVarint(out, static_cast<std::uint64_t>(gap - kShortFrames));
  }
}

void ReplayRecorder::BeginFrame(World& world, float& delta, bool realTime) {
  (void)world;
  // The world has not run this frame yet, so its number is one past the count. Taken, called
  // during the frame, uses the count itself and gets the same number.
  const std::int64_t frame = Time::FrameCount() + 1;
  if (_mode == Mode::Play) {
    // One queue holds these kinds together, so a key and a pause due before the same frame come
    // out in the order they were recorded.
    for (; _nextBetween < _between.size() && _between[_nextBetween].frame <= frame; ++_nextBetween) {
      const Recorded& e = _between[_nextBetween];
      switch (e.tag) {
        case StepExact: case StepMs: case StepMsUp: case StepMsDown: _step = e.step; break;
        case Key: Keyboard::Deliver(static_cast<KeyCode>(e.value)); break;
        case PauseOn: case PauseOff: world.SetPaused(e.tag == PauseOn); break;
        case FocusOn: case FocusOff: world.SetFocused(e.tag == FocusOn); break;
        case ScreenSize: _screenW = e.value, _screenH = e.value2; break;
        default: break;
      }
    }
    // The recorded screen, whatever size the window playing it has.
    if (_screenW >= 0) Screen::SetSize(_screenW, _screenH);
    // Only changes of step are recorded, so the last one read stays in force.
    delta = _step;
    return;
  }
  if (_full) return;
  ++_frames;
  // The size starts at -1, so the first frame records the screen even if it never changes.
  if (Screen::Width() != _screenW || Screen::Height() != _screenH) {
    _screenW = Screen::Width();
    _screenH = Screen::Height();
    Put(ScreenSize, frame);
    tape::PutVarint(_recording.events, static_cast<std::uint64_t>(std::max(0, _screenW)));
    tape::PutVarint(_recording.events, static_cast<std::uint64_t>(std::max(0, _screenH)));
  }
  if (realTime) {
    double wanted = static_cast<double>(delta) + _carry;
    // At 60 frames a second the wanted 16.67, 16.33 and 17.0 ms become 17, 16 and 17, the carry
    // bringing the sum back to 50 ms.
    std::int64_t ms = std::max<std::int64_t>(0, std::llround(wanted * 1000.0));
    _carry = wanted - static_cast<double>(ms) / 1000.0;
    // The game runs on the rounded step, worked out with the same expression ParseEvents uses, so
    // both runs get the same float.
    delta = static_cast<float>(ms) / 1000.0f;
    if (!_hasStep || BitsOf(delta) != _stepBits) {
      if (ms - _stepMs == 1 || ms - _stepMs == -1) {
        Put(ms > _stepMs ? StepMsUp : StepMsDown, frame);
      } else {
        Put(StepMs, frame);
        tape::PutSigned(_recording.events, ms - _stepMs);
      }
      _stepMs = ms;
    }
  } else if (!_hasStep || BitsOf(delta) != _stepBits) {
    Put(StepExact, frame);
    tape::PutFloat(_recording.events, delta);
    // A millisecond step after this one counts from here.
    _stepMs = std::llround(static_cast<double>(delta) * 1000.0);
    // A step that is not a whole number of milliseconds leaves 0 as the base: 1/60 rounds to 17
    // ms, which is not equal to it. ParseEvents applies the same rule, or later differences would
    // add up wrongly.
    if (static_cast<float>(_stepMs) / 1000.0f != delta) _stepMs = 0;
  }
  _stepBits = BitsOf(delta);
  _hasStep = true;
}

void ReplayRecorder::Pause(World& world, bool paused) {
  if (_mode == Mode::Play) return;
  // Comes between frames, so it is kept for the next one: a pause after frame 10 is recorded at 11
  // and applied by BeginFrame before frame 11.
  if (!_full) Put(paused ? PauseOn : PauseOff, Time::FrameCount() + 1);
  world.SetPaused(paused);
}

void ReplayRecorder::Focus(World& world, bool focused) {
  if (_mode == Mode::Play) return;
  if (!_full) Put(focused ? FocusOn : FocusOff, Time::FrameCount() + 1);
  world.SetFocused(focused);
}

void ReplayRecorder::Taken(std::vector<PointerInput::Event>& events) {
  const std::int64_t frame = Time::FrameCount();
  if (_mode == Mode::Play) {
    // Live touches are dropped here; recorded ones from frames already past are skipped, not
    // delivered late.
    events.clear();
    while (_nextPointer < _pointers.size() && _pointers[_nextPointer].frame < frame) ++_nextPointer;
    for (; _nextPointer < _pointers.size() && _pointers[_nextPointer].frame == frame; ++_nextPointer)
      events.push_back(_pointers[_nextPointer].pointer);
    return;
  }
  if (_full) return;
  for (const PointerInput::Event& e : events) {
    Put(Pointer, frame);
    std::string& out = _recording.events;
    const auto last = _lastAt.find(e.pointerId);
    if (Whole(e.position.x) && Whole(e.position.y)) {
      const auto x = static_cast<std::int64_t>(e.position.x), y = static_cast<std::int64_t>(e.position.y);
      if (last != _lastAt.end() && Whole(last->second.x) && Whole(last->second.y)) {
        // A finger mostly moves a few pixels a frame: from where it was.
        tape::PutVarint(out, PackPointer(e, PointerNearLast));
        // From (100, 50) to (103, 48) this writes 3 and -2.
        tape::PutSigned(out, x - static_cast<std::int64_t>(last->second.x));
        tape::PutSigned(out, y - static_cast<std::int64_t>(last->second.y));
      } else {
        tape::PutVarint(out, PackPointer(e, PointerWhole));
        tape::PutSigned(out, x);
        tape::PutSigned(out, y);
      }
    } else {
      tape::PutVarint(out, PackPointer(e, PointerExact));
      tape::PutFloat(out, e.position.x);
      tape::PutFloat(out, e.position.y);
    }
    // Updated after every touch, exact ones too, as ParseEvents does; the next near place is
    // counted from it.
    _lastAt[e.pointerId] = e.position;
  }
}

bool ReplayRecorder::Pressed(KeyCode key) {
  // Refuses the live key; recorded keys go in through Keyboard::Deliver in BeginFrame.
  if (_mode == Mode::Play) return false;
  if (!_full) {
    Put(Key, Time::FrameCount() + 1);
    tape::PutVarint(_recording.events, static_cast<std::uint64_t>(key));
  }
  return true;
}

void ReplayRecorder::Delivered(std::uint64_t request, const HttpResponse& response, bool atPost) {
  if (_full) return;
  // Kept at the frame of delivery, before which Answer will not give it out.
  Put(Reply, Time::FrameCount());
  std::string& out = _recording.events;
  tape::PutVarint(out, request);
  tape::PutVarint(out, static_cast<std::uint64_t>(response.status));
  tape::PutString(out, response.error);
  tape::PutString(out, response.body);
  // Shifted by one so that 0 can mean no retry time: 0 seconds is written as 1, and 30 as 31.
  tape::PutVarint(out, response.retryAfterSeconds ? static_cast<std::uint64_t>(*response.retryAfterSeconds) + 1 : 0);
  tape::PutVarint(out, (response.timedOut ? 1u : 0u) | (response.certificateRefused ? 2u : 0u) | (atPost ? 4u : 0u));
}

double ReplayRecorder::ClockNow() {
  const std::int64_t frame = Time::FrameCount();
  if (_mode == Mode::Play) {
    while (_nextClock < _clocks.size() && _clocks[_nextClock].frame <= frame) _clockValue = _clocks[_nextClock++].clock;
    return _clockValue;
  }
  // The network's clock is an input like any other. It is read in steps of
  // ClockTick (its time-outs and retry intervals are whole seconds), and a
  // reading is kept only when it has moved on a step: a few bytes a second
  // of real time, however often it is read.
  if (_full) return _clockValue;
  const auto ticks = static_cast<std::int64_t>(RealSeconds() / ClockTick);
  // The first reading is written even at tick 0. Later ones store the difference: at 1.23 s the
  // tick is 24, and after tick 20 a 4 is written.
  if (ticks > _clockTicks || _clockFrame < 0) {
    Put(NetClock, frame);
    tape::PutVarint(_recording.events, static_cast<std::uint64_t>(std::max<std::int64_t>(0, ticks - _clockTicks)));
    _clockTicks = std::max(ticks, _clockTicks);
    _clockFrame = frame;
    _clockValue = static_cast<double>(_clockTicks) * ClockTick;
  }
  return _clockValue;
}

// ---- playing back ----------------------------------------------------------

bool ReplayRecorder::Answer(std::uint64_t request, bool atPost, HttpResponse& response) {
  auto it = _answers.find(request);
  // An answer is held back until its recorded frame, and given only to the kind of call (at the
  // post or later) that received it when recorded.
  if (it == _answers.end() || it->second.atPost != atPost || it->second.frame > Time::FrameCount()) return false;
  response = std::move(it->second.response);
  // Each recorded answer is given once; its contents have been moved out.
  _answers.erase(it);
  return true;
}

bool ReplayRecorder::ParseEvents(std::string& error) {
  tape::Reader r(_recording.events);
  std::int64_t frame = 0;
  std::int64_t stepMs = 0;
  std::int64_t ticks = 0;
  std::map<int, Vector2> lastAt;  // each finger's position before, as the recorder kept it
  while (!r.AtEnd()) {
    const std::uint8_t head = r.Byte();
    std::int64_t gap = head >> 4;
    if (gap == kShortFrames) gap += static_cast<std::int64_t>(r.Varint());
    frame += gap;
    Recorded e;
    e.frame = frame;
    e.tag = static_cast<Tag>(head & 0x0F);
    switch (e.tag) {
      case StepExact:
        e.step = r.Float();
        // The same rounding and reset to 0 as in BeginFrame, so the differences that follow start
        // from the recorder's base.
        stepMs = std::llround(static_cast<double>(e.step) * 1000.0);
        if (static_cast<float>(stepMs) / 1000.0f != e.step) stepMs = 0;
        _between.push_back(e);
        break;
      case StepMs: case StepMsUp: case StepMsDown:
        // The one-millisecond tags carry no number of their own, so only StepMs reads one: after
        // 17, StepMsDown gives 16.
        stepMs += e.tag == StepMsUp ? 1 : e.tag == StepMsDown ? -1 : r.Signed();
        e.step = static_cast<float>(stepMs) / 1000.0f;
        _between.push_back(e);
        break;
      case Pointer: {
        const std::uint64_t packed = r.Varint();
        e.pointer.phase = static_cast<PointerInput::Phase>(packed & 3);
        e.pointer.pointerId = static_cast<int>(static_cast<std::uint32_t>(packed >> 4));
        const auto placed = static_cast<PointerPlace>((packed >> 2) & 3);
        const auto last = lastAt.find(e.pointer.pointerId);
        if (placed == PointerExact) {
          e.pointer.position.x = r.Float();
          e.pointer.position.y = r.Float();
        } else if (placed == PointerWhole) {
          e.pointer.position.x = static_cast<float>(r.Signed());
          // x and y are read in separate statements because the order of reading must match the
          // order of writing.
          e.pointer.position.y = static_cast<float>(r.Signed());
        } else if (placed == PointerNearLast && last != lastAt.end()) {
          e.pointer.position.x = static_cast<float>(static_cast<std::int64_t>(last->second.x) + r.Signed());
          e.pointer.position.y = static_cast<float>(static_cast<std::int64_t>(last->second.y) + r.Signed());
        } else {
          error = "the recording holds a touch placed in no known way";
          return false;
        }
        // Two bits can hold 3, but the known phases end at 2.
        if ((packed & 3) > 2) {
          error = "the recording holds a touch of no known phase";
          return false;
        }
        lastAt[e.pointer.pointerId] = e.pointer.position;
        _pointers.push_back(e);
        break;
      }
      case Key:
        e.value = static_cast<int>(r.Varint());
        _between.push_back(e);
        break;
      case PauseOn: case PauseOff: case FocusOn: case FocusOff:
        _between.push_back(e);
        break;
      case ScreenSize:
        e.value = static_cast<int>(r.Varint());
        e.value2 = static_cast<int>(r.Varint());
        _between.push_back(e);
        break;
      case Reply: {
        RecordedAnswer a;
        a.frame = frame;
        const std::uint64_t request = r.Varint();
        a.response.status = static_cast<long>(r.Varint());
        a.response.error = r.String();
        a.response.body = r.String();
        // Undoes the shift by one in Delivered; 0 leaves the retry time unset.
        if (std::uint64_t retry = r.Varint()) a.response.retryAfterSeconds = static_cast<int>(retry - 1);
        const std::uint64_t flags = r.Varint();
        a.response.timedOut = flags & 1;
        a.response.certificateRefused = flags & 2;
        a.atPost = flags & 4;
        _answers[request] = std::move(a);
        break;
      }
      case NetClock:
        ticks += static_cast<std::int64_t>(r.Varint());
        // Multiplied from the total, as ClockNow does, so the value is the same double; adding up
        // small steps could drift from it.
        e.clock = static_cast<double>(ticks) * ClockTick;
        _clocks.push_back(e);
        break;
      default:
        error = "the recording holds an event this build does not know (byte " + std::to_string(r.Position()) + ")";
        return false;
    }
    // One check after each event covers all its reads, so a stream that ends inside an event is
    // refused instead of played with made-up values.
    if (r.Failed()) {
      error = "the recording's events are cut short or damaged";
      return false;
    }
  }
  return true;
}

}  // namespace engine
