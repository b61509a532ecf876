#pragma once
// Tweens: a value driven from where it is to where it should be over a
// duration, through a getter and a setter, shaped by an easing curve, with
// delays, loops, snapping, sequences and callbacks; on game time (scaled) or
// real time (unscaled).
//
// A tween is started by a factory (TweenValue, MakeSequence, the shorthands of
// transform_tweens.h and friends) and configured through its TweenHandle in
// the same frame; it reads its start value when it starts (after its delay),
// advances in the Tweens phase of the world's frame and is dropped when it
// completes or is killed. A handle outlives its tween safely: it then reads as
// inactive and every call on it does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/math.h"
#include "engine/tween/ease.h"

namespace engine {

class Object;
class TweenManager;

enum class LoopKind {
  Restart,      // every loop runs from the start value again
  Yoyo,         // odd loops run backwards: 2 loops go there and back
  Incremental,  // every loop continues from where the last one ended
};

class TweenHandle {
 public:
  TweenHandle() = default;

  // False once the tween has completed or been killed (and for a default
  // handle).
  bool IsActive() const;
  explicit operator bool() const { return IsActive(); }
  // Active and not paused (a tween waiting out its delay is playing).
  bool IsPlaying() const;
  // Seconds played past the delay, over all loops.
  float Elapsed() const;
  // One loop's duration; with loops, the whole (infinite loops: -1).
  float Duration(bool includeLoops = false) const;
  int CompletedLoops() const;

  // Stops where it is. With `complete`: jumps to the end value first and runs
  // the completion callback.
  void Kill(bool complete = false) const;
  // Jumps to the end (over all loops; for infinite loops the end value) and
  // runs the completion callback; the tween is then gone.
  void Complete() const;
  void Pause() const;
  void Play() const;

  // Settings: meant for the frame the tween is made in (before it starts);
  // each returns the handle, so they chain.
  TweenHandle WithEase(Ease ease, float amount = 0) const;
  TweenHandle WithDelay(float seconds) const;
  // count: number of plays (1 = once); -1 = for ever.
  TweenHandle WithLoops(int count, LoopKind kind = LoopKind::Restart) const;
  // Written values rounded to whole units.
  TweenHandle Snapped(bool on = true) const;
  // The end value is an offset from the start value.
  TweenHandle AsRelative(bool on = true) const;
  // Runs from the given end value to the present one; the target jumps to
  // the given value at once.
  TweenHandle AsFrom() const;
  // Real time: ignores the time scale.
  TweenHandle OnRealTime(bool on = true) const;
  // What the tween animates, for kill and complete by target. An engine
  // Object target also guards the tween: once the object is destroyed the
  // tween is dropped silently instead of writing to it.
  TweenHandle ForTarget(const void* target) const;
  TweenHandle ForTarget(const Object* target) const;
  TweenHandle WithId(std::string id) const;

  // Started: once, when the delay has passed. Updated: after every write.
  // Completed: when the last loop ends (or by Complete / Kill(true)).
  // Killed: whenever the tween goes, completed or not.
  TweenHandle WhenStarted(std::function<void()> fn) const;
  TweenHandle WhenUpdated(std::function<void()> fn) const;
  TweenHandle WhenCompleted(std::function<void()> fn) const;
  TweenHandle WhenKilled(std::function<void()> fn) const;

  // Starts a value tween from this value instead of the present one.
  template <class T>
  TweenHandle StartAt(T value) const {
    SetStart(&value, typeid(T));
    return *this;
  }

  // Sequences (handles made by MakeSequence). A tween put into a sequence
  // belongs to it: the sequence drives it and kills it with itself.
  // Append: after everything so far. Join: with the last one added. Insert:
  // at a time. An interval is a pause; a callback runs when the sequence
  // passes its time.
  TweenHandle Append(TweenHandle tween) const;
  TweenHandle Join(TweenHandle tween) const;
  TweenHandle Insert(float atSeconds, TweenHandle tween) const;
  TweenHandle AddInterval(float seconds) const;
  TweenHandle AddCallback(std::function<void()> fn) const;
  TweenHandle CallAt(float atSeconds, std::function<void()> fn) const;

  bool operator==(const TweenHandle&) const = default;

 private:
  friend class TweenManager;
  TweenHandle(std::uint32_t manager, std::uint32_t index, std::uint32_t generation)
      : _manager(manager), _index(index), _generation(generation) {}
  TweenManager* Manager() const;
  void SetStart(const void* value, const std::type_info& type) const;

  std::uint32_t _manager = 0;
  std::uint32_t _index = 0;
  std::uint32_t _generation = 0;
};

// What a tween writes. Tracks are made by the factories; a new kind of value
// can be tweened by deriving one.
class TweenTrack {
 public:
  virtual ~TweenTrack() = default;
  // Reads the start value (the tween is starting).
  virtual void Capture() = 0;
  // Writes the value at eased progress `e` (0 = start, 1 = end; may leave
  // [0, 1]) in loop `loop` (for incremental loops).
  virtual void Apply(float e, int loop) = 0;
  // Turns the tween around (AsFrom) and writes its new start value.
  virtual void MakeFrom() {}
  virtual bool SetStart(const void* /*value*/, const std::type_info& /*type*/) { return false; }

  bool relative = false;
  bool snap = false;
  bool incremental = false;
};

template <class T>
struct TweenTraits;

template <>
struct TweenTraits<float> {
  static float Lerp(float a, float b, float t) { return a + (b - a) * t; }
  static float Add(float a, float b) { return a + b; }
  static float Sub(float a, float b) { return a - b; }
  static float Scale(float a, float s) { return a * s; }
  static float Snap(float v) { return std::round(v); }
};
template <>
struct TweenTraits<int> {
  // Ints interpolate as floats and are written rounded.
  static float Lerp(float a, float b, float t) { return a + (b - a) * t; }
};
template <>
struct TweenTraits<Vector2> {
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
  static Vector2 Add(Vector2 a, Vector2 b) { return a + b; }
  static Vector2 Sub(Vector2 a, Vector2 b) { return a - b; }
  static Vector2 Scale(Vector2 a, float s) { return a * s; }
  static Vector2 Snap(Vector2 v) { return {std::round(v.x), std::round(v.y)}; }
};
template <>
struct TweenTraits<Vector3> {
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static Vector3 Add(Vector3 a, Vector3 b) { return a + b; }
  static Vector3 Sub(Vector3 a, Vector3 b) { return a - b; }
  static Vector3 Scale(Vector3 a, float s) { return a * s; }
  static Vector3 Snap(Vector3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }
};
template <>
struct TweenTraits<Color> {
  static Color Lerp(Color a, Color b, float t) { return a + (b - a) * t; }
  static Color Add(Color a, Color b) { return a + b; }
  static Color Sub(Color a, Color b) { return a - b; }
  static Color Scale(Color a, float s) { return a * s; }
  static Color Snap(Color v) { return v; }  // colours have no whole units
};
// Shortest-way slerp that keeps going past the ends, so the overshooting
// curves overshoot rotations too.
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
template <>
struct TweenTraits<Quaternion> {
  static Quaternion Lerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, t); }
  static Quaternion Add(Quaternion a, Quaternion b) { return a * b; }
  static Quaternion Sub(Quaternion a, Quaternion b) { return Quaternion::Inverse(b) * a; }
  static Quaternion Snap(Quaternion v) { return v; }
};

template <class T>
class ValueTrack final : public TweenTrack {
 public:
  using Traits = TweenTraits<T>;
  ValueTrack(std::function<T()> get, std::function<void(T)> set, T to)
      : _get(std::move(get)), _set(std::move(set)), _to(to) {}

  void Capture() override {
    if (_turned) return;
    _start = _hasStart ? _given : _get();
    _end = relative ? Traits::Add(_start, _to) : _to;
  }
  void Apply(float e, int loop) override {
    T v = Traits::Lerp(_start, _end, e);
    if constexpr (!std::is_same_v<T, Quaternion>) {
      if (incremental && loop > 0) v = Traits::Add(v, Traits::Scale(Traits::Sub(_end, _start), float(loop)));
    } else {
      if (incremental && loop > 0) {
        Quaternion step = Traits::Sub(_end, _start);
        for (int i = 0; i < loop && i < 64; ++i) v = v * step;
      }
    }
    if (snap) v = Traits::Snap(v);
    _set(v);
  }
  void MakeFrom() override {
    T present = _hasStart ? _given : _get();
    _end = present;
    _start = relative ? Traits::Add(present, _to) : _to;
    _turned = true;
    _set(snap ? Traits::Snap(_start) : _start);
  }
  bool SetStart(const void* value, const std::type_info& type) override {
    if (type != typeid(T)) return false;
    _given = *static_cast<const T*>(value);
    _hasStart = true;
    return true;
  }

 private:
  std::function<T()> _get;
  std::function<void(T)> _set;
  T _to{}, _start{}, _end{}, _given{};
  bool _hasStart = false, _turned = false;
};

// Ints tween through a float and are always written rounded.
template <>
class ValueTrack<int> final : public TweenTrack {
 public:
  ValueTrack(std::function<int()> get, std::function<void(int)> set, int to)
      : _get(std::move(get)), _set(std::move(set)), _to(static_cast<float>(to)) {}
  void Capture() override {
    if (_turned) return;
    _start = _hasStart ? _given : static_cast<float>(_get());
    _end = relative ? _start + _to : _to;
  }
  void Apply(float e, int loop) override {
    float v = _start + (_end - _start) * e;
    if (incremental && loop > 0) v += (_end - _start) * float(loop);
    _set(static_cast<int>(std::lround(v)));
  }
  void MakeFrom() override {
    float present = _hasStart ? _given : static_cast<float>(_get());
    _end = present;
    _start = relative ? present + _to : _to;
    _turned = true;
    _set(static_cast<int>(std::lround(_start)));
  }
  bool SetStart(const void* value, const std::type_info& type) override {
    if (type == typeid(int)) _given = static_cast<float>(*static_cast<const int*>(value));
    else if (type == typeid(float)) _given = *static_cast<const float*>(value);
    else return false;
    _hasStart = true;
    return true;
  }

 private:
  std::function<int()> _get;
  std::function<void(int)> _set;
  float _to = 0, _start = 0, _end = 0, _given = 0;
  bool _hasStart = false, _turned = false;
};

// A position along `jumps` arcs of `height` (up the world's y) from the start
// to the end; the tween's easing paces the way along the arcs.
class JumpTrack final : public TweenTrack {
 public:
  JumpTrack(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to, float height, int jumps)
      : _get(std::move(get)), _set(std::move(set)), _to(to), _height(height), _jumps(jumps < 1 ? 1 : jumps) {}
  void Capture() override;
  void Apply(float e, int loop) override;

 private:
  std::function<Vector3()> _get;
  std::function<void(Vector3)> _set;
  Vector3 _to, _start, _end;
  float _height;
  int _jumps;
};

// Turns a rotation through Euler angles (degrees). `by`: exactly the given
// angles from the start, past a full turn if asked (a spin of 360);
// otherwise to the given angles, each axis the shorter way round. A start
// value (StartAt) may be given as angles or as a rotation.
class EulerTrack final : public TweenTrack {
 public:
  EulerTrack(std::function<Quaternion()> get, std::function<void(Quaternion)> set, Vector3 euler, bool by)
      : _get(std::move(get)), _set(std::move(set)), _euler(euler), _by(by) {}
  void Capture() override;
  void Apply(float e, int loop) override;
  void MakeFrom() override;
  bool SetStart(const void* value, const std::type_info& type) override;

 private:
  std::function<Quaternion()> _get;
  std::function<void(Quaternion)> _set;
  Vector3 _euler, _startE, _endE, _given;
  bool _by;
  bool _hasStart = false, _turned = false;
};

// The manager of the current world (made on first use, advanced in the
// world's Tweens phase). Without a world: a manager nobody advances.
TweenManager& Tweens();

template <class T>
using TweenGetter = std::function<T()>;
template <class T>
using TweenSetter = std::function<void(T)>;

// A tween of any value through a getter and a setter: float, int, Vector2,
// Vector3, Quaternion, Color. The type follows `to` (write 1.0f for a float).
template <class T>
TweenHandle TweenValue(std::type_identity_t<TweenGetter<T>> get, std::type_identity_t<TweenSetter<T>> set, T to,
                       float duration);
// From an explicit start value.
template <class T>
TweenHandle TweenValue(std::type_identity_t<TweenGetter<T>> get, std::type_identity_t<TweenSetter<T>> set, T from,
                       T to, float duration) {
  return TweenValue<T>(std::move(get), std::move(set), to, duration).StartAt(from);
}
TweenHandle TweenTrackFor(std::unique_ptr<TweenTrack> track, float duration);
// An empty sequence to build with Append, Join, Insert, AddInterval,
// AddCallback and CallAt.
TweenHandle MakeSequence();
// Runs `fn` after `seconds` (a tween with nothing to write).
TweenHandle TweenDelayedCall(float seconds, std::function<void()> fn, bool realTime = false);

// By target or id, over the current world's tweens. A target matches the
// tweens made for it and, for a game object, those of its components and its
// transform. Returns how many tweens were affected.
int KillTweens(const void* target, bool complete = false);
int CompleteTweens(const void* target);
int KillTweensWithId(const std::string& id, bool complete = false);
int CompleteTweensWithId(const std::string& id);
int PauseTweens(const void* target);
int PlayTweens(const void* target);
bool HasTweens(const void* target);

template <class T>
TweenHandle TweenValue(std::type_identity_t<TweenGetter<T>> get, std::type_identity_t<TweenSetter<T>> set, T to,
                       float duration) {
  return TweenTrackFor(std::make_unique<ValueTrack<T>>(std::move(get), std::move(set), to), duration);
}
}  // namespace engine
