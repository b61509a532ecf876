/*
 * Advances, eases, loops and retires tweens. Update walks the top-level slots once per frame and
 * takes them through Advance, Start and Goto; Goto writes through the slot's track or, for a
 * sequence, drives the children at the sequence's own time. A TweenHandle holds just a manager
 * serial, a slot index and a generation and looks the slot up when used, so it may outlive both
 * tween and manager. Killing only marks a slot Dead. Sweep resets and recycles such slots once no
 * Busy scope is open, which lets callbacks make and kill tweens in the middle of an update.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>

#include "engine/core/component.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/routine/guard.h"
#include "engine/tween/tween_manager.h"

namespace engine {

// Scope that holds off Sweep. Scopes nest through the _busy count, and the outermost one sweeps as
// it closes, so code inside may keep using a slot and walking _active after a tween has been
// killed.
class TweenManager::Busy {
 public:
  explicit Busy(TweenManager& m) : _m(m) { ++_m._busy; }
  ~Busy() {
    if (--_m._busy == 0) _m.Sweep();
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  TweenManager& _m;
};

namespace {
// Starts at 1 because serial 0 marks a default handle, which belongs to no manager.
std::uint32_t g_nextSerial = 1;

// Live managers by serial. Handles go through this map instead of keeping a pointer, so a handle
// whose manager is destroyed finds nothing rather than a dangling address.
std::unordered_map<std::uint32_t, TweenManager*>& Managers() {
  static std::unordered_map<std::uint32_t, TweenManager*> managers;
  return managers;
}

// Brings an angle difference into [-180, 180], the shorter way round: 270 becomes -90 and -340
// becomes 20. Exactly 180 or -180 keeps its sign.
float Wrap180(float deg) {
  deg = std::fmod(deg, 360.0f);
  if (deg > 180) deg -= 360;
  if (deg < -180) deg += 360;
  return deg;
}

// Frame deltas are floats that sum a hair short of round durations (0.7f is
// below 0.7): a tween within this much of its end or its delay is there.
constexpr double kTimeEpsilon = 1e-5;

void LogTweenError(const std::string& error) { Debug::LogException("tween: " + error); }
}  // namespace

Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float d = Quaternion::Dot(a, b);
  // A quaternion and its negation are the same rotation; flipping b when the dot product is
  // negative picks the shorter arc.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Nearly equal rotations make sin(theta) close to zero, and the division below would blow up. A
  // normalized linear blend is close enough at such small angles.
  if (d > 0.9995f) {
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
  }
  float theta = std::acos(std::min(d, 1.0f));
  float s = std::sin(theta);
  // Beyond the ends one weight turns negative, which carries the rotation past its target: t = 1.1
  // gives sa = sin(-0.1 * theta) / s.
  float sa = std::sin((1 - t) * theta) / s;
  float sb = std::sin(t * theta) / s;
  return Quaternion{a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb}.Normalized();
}

// ---- tracks -------------------------------------------------------------

void JumpTrack::Capture() {
  _start = _get();
  _end = relative ? _start + _to : _to;
}

void JumpTrack::Apply(float e, int /*loop*/) {
  Vector3 p = _start + (_end - _start) * e;
  // At or beyond either end there is no arc, so an overshooting ease moves along the straight line
  // only.
  if (e > 0 && e < 1) {
    float q = e * static_cast<float>(_jumps);
    float f = q - std::floor(q);
    // A parabola per jump that is 0 at both ends and reaches _height at f = 0.5. With 2 jumps, e =
    // 0.25 gives q = 0.5, the top of the first arc, and e = 0.5 gives f = 0, the landing between
    // the two.
    p.y += _height * 4 * f * (1 - f);
  }
  if (snap) p = TweenTraits<Vector3>::Snap(p);
  _set(p);
}

void EulerTrack::Capture() {
  // After MakeFrom both ends are fixed already; capturing again would read the value MakeFrom has
  // just written and lose the way back.
  if (_turned) return;
  _startE = _hasStart ? _given : _get().EulerAngles();
  if (_by || relative) {
    _endE = _startE + _euler;
  } else {
    // The end is stored as start plus the shorter difference, so it may lie outside 0 to 360. From
    // 350 to 10 the difference -340 wraps to 20 and the end is 370, a turn of 20 degrees forward.
    _endE = _startE + Vector3(Wrap180(_euler.x - _startE.x), Wrap180(_euler.y - _startE.y),
                              Wrap180(_euler.z - _startE.z));
  }
}

void EulerTrack::Apply(float e, int loop) {
  Vector3 v = _startE + (_endE - _startE) * e;
  // Each finished loop adds one whole span. With a span of 90 degrees, loop 2 at e = 0.5 stands at
  // start + 45 + 180.
  if (incremental && loop > 0) v += (_endE - _startE) * static_cast<float>(loop);
  if (snap) v = TweenTraits<Vector3>::Snap(v);
  _set(Quaternion::Euler(v));
}

// Fixes both ends at once from the present angles, or from a start value given earlier, and writes
// the new start. The relative flag and SetStart must therefore come before this call; Capture will
// not look at them afterwards.
void EulerTrack::MakeFrom() {
  Vector3 present = _hasStart ? _given : _get().EulerAngles();
  if (_by || relative) {
    _startE = present + _euler;
    _endE = present;
  } else {
    _startE = _euler;
    // Wrapped from the new start towards the present angles: from 10 back to 350 the end becomes
    // -10, which is the same orientation reached by the shorter way.
    _endE = _startE + Vector3(Wrap180(present.x - _startE.x), Wrap180(present.y - _startE.y),
                              Wrap180(present.z - _startE.z));
  }
  _turned = true;
  _set(Quaternion::Euler(_startE));
}

// Accepts angles or a rotation and stores either as angles. Any other type leaves the track
// unchanged and returns false, which the caller reports.
bool EulerTrack::SetStart(const void* value, const std::type_info& type) {
  if (type == typeid(Vector3)) {
    _given = *static_cast<const Vector3*>(value);
  } else if (type == typeid(Quaternion)) {
    _given = static_cast<const Quaternion*>(value)->EulerAngles();
  } else {
    return false;
  }
  _hasStart = true;
  return true;
}

// ---- manager ------------------------------------------------------------

TweenManager::TweenManager() : _serial(g_nextSerial++) { Managers()[_serial] = this; }

TweenManager::TweenManager(World& world) : TweenManager() {
  _world = &world;
  _hook = world.AddFrameHook(FramePhase::Tweens, [this] {
    const Time::State& t = _world->TimeState();
    Update(t.deltaTime, t.unscaledDeltaTime);
  });
}

TweenManager::~TweenManager() {
  // The hook's lambda captures this, so it must be gone from the world before the manager is.
  if (_world) _world->RemoveFrameHook(FramePhase::Tweens, _hook);
  Managers().erase(_serial);
}

TweenManager& TweenManager::For(World& world) { return world.Get<TweenManager>(); }

TweenManager& TweenManager::Current() {
  if (World* w = World::Current()) return For(*w);
  // Shared fallback for calls made with no current world. Its constructor fills the Managers map,
  // so that map is built first and destroyed after it, and the erase in the destructor still has a
  // map to work on.
  static TweenManager detached;
  return detached;
}

// The one gate from a handle to its slot. A slot reused by a later tween fails on the generation,
// and one killed but not yet swept fails on the state, so both read as gone.
TweenManager::Slot* TweenManager::Get(std::uint32_t index, std::uint32_t generation) {
  if (index >= _slots.size()) return nullptr;
  Slot& s = _slots[index];
  return (s.generation == generation && s.state == Slot::State::Alive) ? &s : nullptr;
}

const TweenManager::Slot* TweenManager::Get(std::uint32_t index, std::uint32_t generation) const {
  if (index >= _slots.size()) return nullptr;
  const Slot& s = _slots[index];
  return (s.generation == generation && s.state == Slot::State::Alive) ? &s : nullptr;
}

TweenHandle TweenManager::HandleOf(std::uint32_t index) const {
  return TweenHandle(_serial, index, _slots[index].generation);
}

// Reuses a swept slot if there is one, otherwise grows the list. The generation is left as it
// stands, because Sweep has already moved it past the handles of the previous tween.
TweenHandle TweenManager::Allocate(Slot*& out) {
  std::uint32_t index;
  if (!_free.empty()) {
    index = _free.back();
    _free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(_slots.size());
    _slots.emplace_back();
  }
  Slot& s = _slots[index];
  s.state = Slot::State::Alive;
  _active.push_back(index);
  out = &s;
  return HandleOf(index);
}

TweenHandle TweenManager::Track(std::unique_ptr<TweenTrack> track, float duration) {
  Slot* s = nullptr;
  TweenHandle h = Allocate(s);
  s->track = std::move(track);
  // NaN, infinite and negative durations become 0; such a tween writes its end value and completes
  // on its first step.
  s->duration = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
  return h;
}

TweenHandle TweenManager::Sequence() {
  Slot* s = nullptr;
  TweenHandle h = Allocate(s);
  s->isSequence = true;
  // The sequence's own time also passes through Evaluate, so a linear ease is what keeps the
  // children's start times in plain seconds.
  s->ease = Ease::Linear;
  return h;
}

// Length over all loops without the delay, or -1 for an endless tween. Callers must test for the
// negative value before adding or comparing it.
double TweenManager::FullDuration(const Slot& s) const {
  if (s.loops < 0) return -1;
  return static_cast<double>(s.duration) * std::max(s.loops, 1);
}

bool TweenManager::TargetGone(const Slot& s) const { return s.guarded && !s.life.Resolve(); }

// The owner is the game object of a targeted component, so asking for a game object also finds its
// components' tweens. The null test keeps a null query from matching tweens that have no target.
bool TweenManager::Matches(const Slot& s, const void* target) const {
  return target && s.state == Slot::State::Alive && (s.target == target || s.owner == target);
}

void TweenManager::CallFn(const std::function<void()>& fn) {
  if (!fn) return;
  Guarded(fn, [](const std::string& error) { Debug::LogException("tween callback: " + error); });
}

// Runs one of the slot's callbacks, chosen by member pointer. The Busy scope keeps the slot from
// being reset while the callback runs, even if it kills its own tween.
void TweenManager::Call(std::uint32_t index, std::function<void()> Slot::*callback) {
  Busy busy(*this);
  // A copy for the one-shot callbacks, so one that sets its own callback
  // again does not destroy the function that runs.
  if (callback == &Slot::onUpdate) {
    CallFn(_slots[index].*callback);
  } else {
    std::function<void()> fn = _slots[index].*callback;
    CallFn(fn);
  }
}

void TweenManager::Update(float delta, float unscaledDelta) {
  Busy busy(*this);
  // The count is taken first: tweens made by callbacks during the walk land behind it and get
  // their first step in the next frame.
  const std::size_t count = _active.size();
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t index = _active[k];
    Slot& s = _slots[index];
    // Slots with a parent are skipped because their sequence drives them; stepping them here as
    // well would advance them twice.
    if (s.state != Slot::State::Alive || s.parent >= 0 || s.paused) continue;
    const float step = s.realTime ? unscaledDelta : delta;
    // An error from a getter or setter ends only this top-level tween, and the rest of the walk
    // goes on. An error inside a child surfaces here too and takes down the whole sequence.
    if (!Guarded([&] { Advance(index, step); }, LogTweenError)) KillSlotSilently(index);
  }
}

void TweenManager::Advance(std::uint32_t index, float delta) {
  Slot& s = _slots[index];
  if (TargetGone(s)) {
    KillSlotSilently(index);
    return;
  }
  if (!s.started) {
    if (s.delayElapsed < s.delay) {
      s.delayElapsed += delta;
      if (s.delayElapsed + kTimeEpsilon < s.delay) return;
      // The part of the frame beyond the delay counts as playing time. With a delay of 0.5, 0.4
      // already waited and a step of 0.2, the tween starts 0.1 in. The clamp covers a delay
      // accepted slightly early through the epsilon.
      delta = std::max(s.delayElapsed - s.delay, 0.0f);
      s.delayElapsed = s.delay;
    }
    if (!Start(index)) return;
  }
  // onUpdate may have killed the tween inside Goto, so the state is tested again before finishing.
  if (Goto(index, s.position + delta, false) && s.state == Slot::State::Alive) Finish(index);
}

// Captures the start value, or settles a sequence's length, then runs onStart. Returns false if
// that callback killed the tween, in which case the caller must not go on.
bool TweenManager::Start(std::uint32_t index) {
  Slot& s = _slots[index];
  // Set before the callback, so that completing the tween from within onStart does not start it a
  // second time.
  s.started = true;
  if (s.isSequence) {
    // Children may have been given delays or loops after they were added.
    for (const Item& it : s.items) {
      if (it.isCallback) {
        s.seqEnd = std::max(s.seqEnd, it.at);
      } else if (const Slot* c = Get(it.index, it.generation)) {
        // A child of 1 second given a 0.5 second delay after being appended at 0 moves the end to
        // 1.5. Only the end grows; the start times of later items stay where they were put.
        s.seqEnd = std::max(s.seqEnd, it.at + c->delay + FullDuration(*c));
      }
    }
    s.duration = static_cast<float>(s.seqEnd);
  } else if (s.track) {
    s.track->Capture();
  }
  Call(index, &Slot::onStart);
  return s.state == Slot::State::Alive;
}

// Places the tween at a position counted in seconds over all loops, writes the value and returns
// whether the last loop has ended. With duration 2 and yoyo loops, position 2.5 is loop 1 at 0.25,
// which runs backwards and gives linear 0.75. It leaves finishing to the caller.
bool TweenManager::Goto(std::uint32_t index, double position, bool forceEnd) {
  Slot& s = _slots[index];
  const double full = FullDuration(s);
  int loop = 0;
  double t01 = 1;
  bool done = false;
  bool forward = true;
  if (forceEnd || (full >= 0 && position + kTimeEpsilon >= full)) {
    done = true;
    if (full >= 0) {
      position = full;
      // The end belongs to the last loop, not to the one after it. Two yoyo loops end in loop 1,
      // which is backwards, so the final value is the start value.
      loop = std::max(s.loops, 1) - 1;
      forward = s.loopKind != LoopKind::Yoyo || loop % 2 == 0;
    } else {
      // An endless tween completed: its end value, in the present loop.
      loop = s.duration > 0 ? static_cast<int>(std::min(position / s.duration, 1e9)) : 0;
    }
  } else if (s.duration > 0) {
    const double q = position / s.duration;
    const double loops = std::floor(q);
    // Limited before the cast, since converting a double outside the int range is undefined.
    loop = loops < 1e9 ? static_cast<int>(loops) : 1000000000;
    t01 = q - loops;
    forward = s.loopKind != LoopKind::Yoyo || loop % 2 == 0;
  }
  s.position = position;
  // Direction is applied before easing, so a backward loop retraces the forward curve instead of
  // easing anew from the other end.
  const float linear = static_cast<float>(forward ? t01 : 1 - t01);
  if (s.isSequence) {
    const bool newLoop = loop != s.seqLoop;
    const double seqTime = static_cast<double>(Evaluate(s.ease, linear, s.easeParams)) * s.duration;
    DriveSequence(index, seqTime, forward, newLoop);
    // Stored only after driving, because DriveSequence needs the previous loop number to play out
    // the loop that ended.
    _slots[index].seqLoop = loop;
  } else if (s.track) {
    s.track->Apply(Evaluate(s.ease, linear, s.easeParams), s.loopKind == LoopKind::Incremental ? loop : 0);
  }
  if (s.onUpdate && s.state == Slot::State::Alive) Call(index, &Slot::onUpdate);
  return done;
}

// Moves a sequence to seqTime within its present loop. When the loop number has changed it first
// plays the old loop to its end; kinds other than yoyo then rewind the children, while yoyo simply
// turns round from where the last pass stopped.
void TweenManager::DriveSequence(std::uint32_t index, double seqTime, bool forward, bool newLoop) {
  Slot& s = _slots[index];
  if (newLoop && s.seqLoop >= 0) {
    // The loop that just ended plays out first: its last children finish
    // and the callbacks at its end run.
    const bool wasForward = s.loopKind != LoopKind::Yoyo || s.seqLoop % 2 == 0;
    DrivePass(index, wasForward ? s.duration : 0.0, wasForward);
    if (s.state != Slot::State::Alive) return;
    if (s.loopKind != LoopKind::Yoyo) {
      // A restart: rewind the children, the latest first so that the
      // earliest start values are the ones left written.
      for (std::size_t k = s.items.size(); k-- > 0;) {
        if (s.state != Slot::State::Alive) return;
        Item& it = s.items[k];
        if (it.isCallback) continue;
        Slot* c = Get(it.index, it.generation);
        if (c && c->started) DriveChild(s.items[k], 0);
      }
      // Below zero, so that a callback placed at time 0 counts as crossed again in the new loop.
      s.seqPrev = -1;
    }
  }
  DrivePass(index, seqTime, forward);
}

// Visits the items in time order, or in reverse when running backwards, firing the callbacks
// between the previous time and this one and placing each child at its local time.
void TweenManager::DrivePass(std::uint32_t index, double seqTime, bool forward) {
  Slot& s = _slots[index];
  const double prev = s.seqPrev;
  const std::size_t count = s.items.size();
  for (std::size_t n = 0; n < count; ++n) {
    if (s.state != Slot::State::Alive) return;
    const std::size_t k = forward ? n : count - 1 - n;
    Item& it = s.items[k];
    if (it.isCallback) {
      // The range leaves out the previous time and includes the new one. A callback at 1.0 fires
      // on the step that reaches 1.0 and not on the next, nor again when a yoyo turns round
      // exactly there.
      const bool crossed = forward ? (prev < it.at && it.at <= seqTime) : (seqTime <= it.at && it.at < prev);
      if (crossed) {
        std::function<void()> fn = it.callback;  // the list may grow while it runs
        Busy busy(*this);
        CallFn(fn);
      }
      continue;
    }
    if (seqTime < it.at) {
      // Not reached (or rewound past its start): back to its start value
      // once, if it had moved.
      Slot* c = Get(it.index, it.generation);
      if (c && c->started && (c->position > 0 || c->doneInLoop)) DriveChild(s.items[k], 0);
      continue;
    }
    DriveChild(s.items[k], seqTime - it.at);
  }
  _slots[index].seqPrev = seqTime;
}

// Places a child at a time counted from its start in the sequence. A child reaching its end is not
// finished and killed as a top-level tween is: it stays alive for rewinding and later loops, and
// goes when the sequence does.
void TweenManager::DriveChild(Item& item, double localTime) {
  const std::uint32_t index = item.index;
  Slot* c = Get(index, item.generation);
  if (!c) return;
  if (TargetGone(*c)) {
    KillSlotSilently(index);
    return;
  }
  double full = FullDuration(*c);
  if (full < 0) full = c->duration;
  // Children never pass through Advance, so their delay is taken off here. At local time 1 a child
  // with a 0.5 second delay stands at position 0.5.
  double position = localTime - c->delay;
  if (position < 0) {
    if (!c->started) return;
    position = 0;
  }
  if (position > full) position = full;
  // Without this, onUpdate would keep running for a child that ended long ago.
  if (c->doneInLoop && position >= full) return;  // finished: nothing new to write
  if (!c->started && !Start(index)) return;
  const bool done = Goto(index, position, false) || position >= full;
  Slot& s = _slots[index];
  if (s.state != Slot::State::Alive) return;
  // doneInLoop makes onComplete run once per arrival at the end. Moving the child back clears it,
  // so a looping sequence reports the completion again.
  if (done && !s.doneInLoop) {
    s.doneInLoop = true;
    Call(index, &Slot::onComplete);
  } else if (!done) {
    s.doneInLoop = false;
  }
}

// Jumps to the end, skipping whatever delay remains, but still captures the start and runs onStart
// if the tween had not begun.
void TweenManager::CompleteSlot(std::uint32_t index) {
  Busy busy(*this);
  Slot& s = _slots[index];
  if (s.state != Slot::State::Alive || s.completing) return;
  if (TargetGone(s)) {
    KillSlotSilently(index);
    return;
  }
  // Stops a second entry when onStart, onUpdate or a sequence callback asks for completion while
  // this one is under way.
  s.completing = true;
  if (!s.started && !Start(index)) return;
  if (!Guarded([&] { Goto(index, s.position, true); }, LogTweenError)) {
    KillSlotSilently(index);
    return;
  }
  if (s.state == Slot::State::Alive) Finish(index);
}

void TweenManager::Finish(std::uint32_t index) {
  Slot& s = _slots[index];
  if (s.finished) return;
  // Set before onComplete, so a callback that completes its own tween comes back here and returns
  // instead of running again.
  s.finished = true;
  Call(index, &Slot::onComplete);
  KillSlot(index, true);
}

// Marks the slot Dead and queues it for Sweep. A sequence takes its children along, without their
// onKill.
void TweenManager::KillSlot(std::uint32_t index, bool runKilled) {
  Busy busy(*this);
  Slot& s = _slots[index];
  if (s.state != Slot::State::Alive) return;
  // Marked before anything else runs: inside onKill the handle already reads as inactive, and a
  // further kill returns at once.
  s.state = Slot::State::Dead;
  _dead.push_back(index);
  if (s.isSequence) {
    for (const Item& it : s.items)
      if (!it.isCallback && Get(it.index, it.generation)) KillSlot(it.index, false);
  }
  if (runKilled) Call(index, &Slot::onKill);
}

// Recycles the killed slots. The list is swapped out first, so tweens killed by destructors during
// the loop collect in a fresh _dead and are handled by the call at the end.
void TweenManager::Sweep() {
  if (_dead.empty()) return;
  ++_busy;  // destructors of captured state may call back in
  std::vector<std::uint32_t> dead;
  dead.swap(_dead);
  for (std::uint32_t index : dead) {
    Slot& s = _slots[index];
    // The next generation makes all handles to the old tween miss: a handle made for generation 5
    // no longer matches a slot that now holds 6.
    const std::uint32_t generation = s.generation + 1;
    s = Slot();
    s.generation = generation;
    _free.push_back(index);
  }
  _active.erase(std::remove_if(_active.begin(), _active.end(),
                               [&](std::uint32_t i) { return _slots[i].state != Slot::State::Alive; }),
                _active.end());
  dead.clear();
  if (_dead.empty()) _dead.swap(dead);  // keep the capacity
  --_busy;
  if (!_dead.empty()) Sweep();
}

// Mode 0 starts the child at the sequence's present end, 1 together with the last added item, and
// 2 at the given time, at least 0. Appending A (1 s) and B (2 s) puts B at 1 and the end at 3;
// joining C then puts it at 1, and appending D puts it at 3.
void TweenManager::AddToSequence(std::uint32_t seq, TweenHandle child, double at, int mode) {
  Slot& q = _slots[seq];
  if (child._manager != _serial) {
    Debug::LogWarning("tween: a sequence takes only tweens of its own world");
    return;
  }
  Slot* c = Get(child._index, child._generation);
  if (!c || child._index == seq) return;
  if (c->parent >= 0 || c->started) {
    Debug::LogWarning("tween: a tween that runs already or belongs to a sequence cannot be added");
    return;
  }
  if (c->loops < 0) {
    Debug::LogWarning("tween: an endless tween inside a sequence plays once");
    // An endless child would count as -1 seconds in the length computed below.
    c->loops = 1;
  }
  double start = mode == 0 ? q.seqEnd : (mode == 1 ? q.lastStart : std::max(at, 0.0));
  c->parent = seq;
  Item item;
  item.at = start;
  item.index = child._index;
  item.generation = child._generation;
  // upper_bound places an item behind those with the same start, so equal times keep the order in
  // which they were added. DrivePass relies on this sorting.
  auto pos = std::upper_bound(q.items.begin(), q.items.end(), start,
                              [](double t, const Item& it) { return t < it.at; });
  q.items.insert(pos, std::move(item));
  q.lastStart = start;
  q.seqEnd = std::max(q.seqEnd, start + c->delay + FullDuration(*c));
  q.duration = static_cast<float>(q.seqEnd);
}

int TweenManager::Kill(const void* target, bool complete) {
  if (!target) return 0;
  Busy busy(*this);
  // Handles are collected first, since callbacks may add to _active while it would be walked.
  // Checking each again skips tweens that went meanwhile, such as children of a sequence killed
  // earlier in the list; those are not counted.
  std::vector<TweenHandle> hit;
  for (std::uint32_t i : _active)
    if (Matches(_slots[i], target)) hit.push_back(HandleOf(i));
  int n = 0;
  for (const TweenHandle& h : hit) {
    if (!Get(h._index, h._generation)) continue;
    ++n;
    if (complete) CompleteSlot(h._index);
    else KillSlot(h._index, true);
  }
  return n;
}

int TweenManager::KillWithId(const std::string& id, bool complete) {
  Busy busy(*this);
  std::vector<TweenHandle> hit;
  for (std::uint32_t i : _active)
    if (_slots[i].state == Slot::State::Alive && _slots[i].id == id) hit.push_back(HandleOf(i));
  int n = 0;
  for (const TweenHandle& h : hit) {
    if (!Get(h._index, h._generation)) continue;
    ++n;
    if (complete) CompleteSlot(h._index);
    else KillSlot(h._index, true);
  }
  return n;
}

// Counts every matching tween, including those already paused. No callbacks run here, so walking
// _active directly is fine.
int TweenManager::Pause(const void* target) {
  int n = 0;
  for (std::uint32_t i : _active)
    if (Matches(_slots[i], target)) {
      _slots[i].paused = true;
      ++n;
    }
  return n;
}

int TweenManager::Play(const void* target) {
  int n = 0;
  for (std::uint32_t i : _active)
    if (Matches(_slots[i], target)) {
      _slots[i].paused = false;
      ++n;
    }
  return n;
}

bool TweenManager::Has(const void* target) const {
  for (std::uint32_t i : _active)
    if (Matches(_slots[i], target)) return true;
  return false;
}

void TweenManager::Clear() {
  Busy busy(*this);
  for (std::uint32_t i : _active) KillSlotSilently(i);
}

// Dead slots stay in _active until the sweep, so the list's size would be too high. Children of
// sequences are counted as well.
int TweenManager::ActiveCount() const {
  int n = 0;
  for (std::uint32_t i : _active)
    if (_slots[i].state == Slot::State::Alive) ++n;
  return n;
}

// ---- handle -------------------------------------------------------------

TweenManager* TweenHandle::Manager() const {
  if (_manager == 0) return nullptr;
  auto& managers = Managers();
  auto it = managers.find(_manager);
  return it == managers.end() ? nullptr : it->second;
}

// Looks up manager and slot, and returns the handle unchanged from the calling method when either
// is gone. That is what lets a chain of settings run on an inactive handle without effect.
#define DH_TWEEN_SLOT(m, s)                            \
  TweenManager* m = Manager();                         \
  if (!m) return *this;                                \
  TweenManager::Slot* s = m->Get(_index, _generation); \
  if (!s) return *this

bool TweenHandle::IsActive() const {
  TweenManager* m = Manager();
  return m && m->Get(_index, _generation);
}

bool TweenHandle::IsPlaying() const {
  TweenManager* m = Manager();
  auto* s = m ? m->Get(_index, _generation) : nullptr;
  return s && !s->paused;
}

float TweenHandle::Elapsed() const {
  TweenManager* m = Manager();
  auto* s = m ? m->Get(_index, _generation) : nullptr;
  return s ? static_cast<float>(s->position) : 0.0f;
}

float TweenHandle::Duration(bool includeLoops) const {
  TweenManager* m = Manager();
  auto* s = m ? m->Get(_index, _generation) : nullptr;
  if (!s) return 0;
  float d = s->isSequence && !s->started ? static_cast<float>(s->seqEnd) : s->duration;
  if (!includeLoops) return d;
  return s->loops < 0 ? -1.0f : d * static_cast<float>(std::max(s->loops, 1));
}

int TweenHandle::CompletedLoops() const {
  TweenManager* m = Manager();
  auto* s = m ? m->Get(_index, _generation) : nullptr;
  if (!s || s->duration <= 0) return 0;
  // Truncated to whole loops: position 5 with a duration of 2 gives 2. The test above keeps zero
  // durations out of the division.
  return static_cast<int>(s->position / s->duration);
}

void TweenHandle::Kill(bool complete) const {
  TweenManager* m = Manager();
  if (!m || !m->Get(_index, _generation)) return;
  if (complete) m->CompleteSlot(_index);
  else m->KillSlot(_index, true);
}

void TweenHandle::Complete() const { Kill(true); }

void TweenHandle::Pause() const {
  TweenManager* m = Manager();
  if (auto* s = m ? m->Get(_index, _generation) : nullptr) s->paused = true;
}

void TweenHandle::Play() const {
  TweenManager* m = Manager();
  if (auto* s = m ? m->Get(_index, _generation) : nullptr) s->paused = false;
}

TweenHandle TweenHandle::WithEase(Ease ease, float amount) const {
  DH_TWEEN_SLOT(m, s);
  s->ease = ease;
  s->easeParams.amount = amount;
  return *this;
}

TweenHandle TweenHandle::WithDelay(float seconds) const {
  DH_TWEEN_SLOT(m, s);
  s->delay = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
  return *this;
}

TweenHandle TweenHandle::WithLoops(int count, LoopKind kind) const {
  DH_TWEEN_SLOT(m, s);
  // Any negative count means endless, and 0 is raised to a single play.
  s->loops = count < 0 ? -1 : std::max(count, 1);
  s->loopKind = kind;
  if (s->track) s->track->incremental = kind == LoopKind::Incremental;
  return *this;
}

TweenHandle TweenHandle::Snapped(bool on) const {
  DH_TWEEN_SLOT(m, s);
  if (s->track) s->track->snap = on;
  return *this;
}

TweenHandle TweenHandle::AsRelative(bool on) const {
  DH_TWEEN_SLOT(m, s);
  if (s->track) s->track->relative = on;
  return *this;
}

// Works only before the start. It writes to the target at once, and the track fixes its ends here,
// so AsRelative and StartAt have to come earlier in the chain.
TweenHandle TweenHandle::AsFrom() const {
  DH_TWEEN_SLOT(m, s);
  if (s->track && !s->started) s->track->MakeFrom();
  return *this;
}

TweenHandle TweenHandle::OnRealTime(bool on) const {
  DH_TWEEN_SLOT(m, s);
  s->realTime = on;
  return *this;
}

// A plain pointer carries no lifetime, so this also removes the guard and owner left by an earlier
// engine object target.
TweenHandle TweenHandle::ForTarget(const void* target) const {
  DH_TWEEN_SLOT(m, s);
  s->target = target;
  s->owner = nullptr;
  s->life = {};
  s->guarded = false;
  return *this;
}

TweenHandle TweenHandle::ForTarget(const Object* target) const {
  DH_TWEEN_SLOT(m, s);
  s->target = target;
  s->owner = nullptr;
  s->life = {};
  s->guarded = false;
  if (target) {
    // A component not yet attached has no handle: it is not guarded then.
    s->life = target->Handle();
    // An object that is already destroyed is guarded too, so that TargetGone can catch it at the
    // next step.
    s->guarded = s->life.world != 0 || !target->IsAlive();
    if (auto* c = dynamic_cast<const Component*>(target)) s->owner = c->GetGameObject();
  }
  return *this;
}

TweenHandle TweenHandle::WithId(std::string id) const {
  DH_TWEEN_SLOT(m, s);
  s->id = std::move(id);
  return *this;
}

// A tween holds one function per event; setting another replaces the first. The same goes for the
// three setters below.
TweenHandle TweenHandle::WhenStarted(std::function<void()> fn) const {
  DH_TWEEN_SLOT(m, s);
  s->onStart = std::move(fn);
  return *this;
}

TweenHandle TweenHandle::WhenUpdated(std::function<void()> fn) const {
  DH_TWEEN_SLOT(m, s);
  s->onUpdate = std::move(fn);
  return *this;
}

TweenHandle TweenHandle::WhenCompleted(std::function<void()> fn) const {
  DH_TWEEN_SLOT(m, s);
  s->onComplete = std::move(fn);
  return *this;
}

TweenHandle TweenHandle::WhenKilled(std::function<void()> fn) const {
  DH_TWEEN_SLOT(m, s);
  s->onKill = std::move(fn);
  return *this;
}

void TweenHandle::SetStart(const void* value, const std::type_info& type) const {
  TweenManager* m = Manager();
  auto* s = m ? m->Get(_index, _generation) : nullptr;
  if (!s || !s->track) return;
  if (!s->track->SetStart(value, type))
    Debug::LogWarning(std::string("tween: a start value of the wrong type: ") + type.name());
}

// Returns the sequence's handle, not the child's, so settings chained after it apply to the
// sequence. Join and Insert do the same.
TweenHandle TweenHandle::Append(TweenHandle tween) const {
  DH_TWEEN_SLOT(m, s);
  if (s->isSequence) m->AddToSequence(_index, tween, 0, 0);
  return *this;
}

TweenHandle TweenHandle::Join(TweenHandle tween) const {
  DH_TWEEN_SLOT(m, s);
  if (s->isSequence) m->AddToSequence(_index, tween, 0, 1);
  return *this;
}

TweenHandle TweenHandle::Insert(float atSeconds, TweenHandle tween) const {
  DH_TWEEN_SLOT(m, s);
  if (s->isSequence) m->AddToSequence(_index, tween, atSeconds, 2);
  return *this;
}

TweenHandle TweenHandle::AddInterval(float seconds) const {
  DH_TWEEN_SLOT(m, s);
  // Written as a negated comparison so that NaN is rejected along with zero and negative values.
  if (!s->isSequence || !(seconds > 0)) return *this;
  s->seqEnd += seconds;
  // A Join after a pause starts where the pause ends: a 1 second tween and a 0.5 second interval
  // put it at 1.5.
  s->lastStart = s->seqEnd;
  s->duration = static_cast<float>(s->seqEnd);
  return *this;
}

TweenHandle TweenHandle::AddCallback(std::function<void()> fn) const {
  DH_TWEEN_SLOT(m, s);
  // The time is rounded to float just as the sequence's duration is. Kept as a double it could lie
  // a hair beyond the duration, and a callback at the very end would not be reached.
  return s->isSequence ? CallAt(static_cast<float>(s->seqEnd), std::move(fn)) : *this;
}

// Places a callback at a time, lengthening the sequence if it lies past the end. lastStart is left
// alone, so a following Join still lines up with the last tween or interval.
TweenHandle TweenHandle::CallAt(float atSeconds, std::function<void()> fn) const {
  DH_TWEEN_SLOT(m, s);
  if (!s->isSequence) return *this;
  TweenManager::Item item;
  item.at = std::max(static_cast<double>(atSeconds), 0.0);
  item.isCallback = true;
  item.callback = std::move(fn);
  auto pos = std::upper_bound(s->items.begin(), s->items.end(), item.at,
                              [](double t, const TweenManager::Item& it) { return t < it.at; });
  s->items.insert(pos, std::move(item));
  s->seqEnd = std::max(s->seqEnd, static_cast<double>(atSeconds));
  s->duration = static_cast<float>(s->seqEnd);
  return *this;
}

#undef DH_TWEEN_SLOT

// ---- free functions ------------------------------------------------------

TweenManager& Tweens() { return TweenManager::Current(); }

TweenHandle TweenTrackFor(std::unique_ptr<TweenTrack> track, float duration) {
  return Tweens().Track(std::move(track), duration);
}

TweenHandle MakeSequence() { return Tweens().Sequence(); }

TweenHandle TweenDelayedCall(float seconds, std::function<void()> fn, bool realTime) {
  // The interval must come first, as it moves the end to which the callback is attached.
  // Completing the tween early still runs fn; a plain kill does not.
  return MakeSequence().AddInterval(seconds).AddCallback(std::move(fn)).OnRealTime(realTime);
}

// These act on the current world's manager only; tweens of other worlds are not found.
int KillTweens(const void* target, bool complete) { return Tweens().Kill(target, complete); }
int CompleteTweens(const void* target) { return Tweens().Kill(target, true); }
int KillTweensWithId(const std::string& id, bool complete) { return Tweens().KillWithId(id, complete); }
int CompleteTweensWithId(const std::string& id) { return Tweens().KillWithId(id, true); }
int PauseTweens(const void* target) { return Tweens().Pause(target); }
int PlayTweens(const void* target) { return Tweens().Play(target); }
bool HasTweens(const void* target) { return Tweens().Has(target); }

}  // namespace engine
