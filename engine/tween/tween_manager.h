#pragma once
// TweenManager: owns the running tweens of one world in flat storage (slots
// reused through a free list, a handle is slot + generation), advances them
// once per frame and drops the finished ones. Nothing is allocated per frame.
//
// Callbacks may start, kill or complete tweens, this one included: slots are
// released only once no update or callback is running, and a tween made
// during an update first advances in the next frame.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace engine {

class World;

class TweenManager {
 public:
  // A manager nobody advances but its owner (Update by hand).
  TweenManager();
  // A world's manager (its subsystem, world.Get<TweenManager>()): hooked into
  // the world's Tweens phase, game tweens by the scaled delta, real-time ones
  // by the unscaled delta; it goes with the world.
  explicit TweenManager(World& world);
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // world.Get<TweenManager>().
  static TweenManager& For(World& world);
  // The current world's, or (with no world) a manager nobody advances.
  static TweenManager& Current();

  TweenHandle Track(std::unique_ptr<TweenTrack> track, float duration);
  TweenHandle Sequence();

  // Advances every tween: game-time ones by `delta`, real-time ones by
  // `unscaledDelta`.
  void Update(float delta, float unscaledDelta);

  int Kill(const void* target, bool complete = false);
  int KillWithId(const std::string& id, bool complete = false);
  int Pause(const void* target);
  int Play(const void* target);
  bool Has(const void* target) const;
  // Drops everything without a callback.
  void Clear();

  // Running tweens, those inside sequences included.
  int ActiveCount() const;

 private:
  friend class TweenHandle;
  // Complete here, not only declared: the deque below needs its element's size
  // where the member is declared (libc++ computes its block size there).
  struct Item {
    double at = 0;
    std::uint32_t index = 0, generation = 0;  // the child tween, unless a callback
    std::function<void()> callback;
    bool isCallback = false;
  };

  struct Slot {
    enum class State : std::uint8_t { Free, Alive, Dead };
    std::uint32_t generation = 1;
    State state = State::Free;
    bool isSequence = false;
    bool paused = false;
    bool started = false;
    bool realTime = false;
    bool completing = false;  // a Complete is under way (its callbacks may ask again)
    bool finished = false;
    bool doneInLoop = false;  // a sequence's child that reached its end
    Ease ease = kDefaultEase;
    EaseParams easeParams;
    LoopKind loopKind = LoopKind::Restart;
    int loops = 1;
    float duration = 0;
    float delay = 0;
    float delayElapsed = 0;
    double position = 0;
    std::int64_t parent = -1;
    std::unique_ptr<TweenTrack> track;
    const void* target = nullptr;
    const void* owner = nullptr;  // the game object of a component target
    ObjectHandle life;  // an engine object target: gone once this no longer resolves
    bool guarded = false;
    std::string id;
    std::function<void()> onStart, onUpdate, onComplete, onKill;
    // Sequences.
    std::vector<Item> items;
    double seqEnd = 0, lastStart = 0, seqPrev = -1;
    int seqLoop = -1;
  };
  class Busy;

  Slot* Get(std::uint32_t index, std::uint32_t generation);
  const Slot* Get(std::uint32_t index, std::uint32_t generation) const;
  TweenHandle Allocate(Slot*& out);
  TweenHandle HandleOf(std::uint32_t index) const;

  void Advance(std::uint32_t index, float delta);
  bool Start(std::uint32_t index);
  // Moves a tween to `position` seconds past its delay and writes its value;
  // returns true once it reached its end.
  bool Goto(std::uint32_t index, double position, bool forceEnd);
  void DriveSequence(std::uint32_t index, double seqTime, bool forward, bool newLoop);
  void DrivePass(std::uint32_t index, double seqTime, bool forward);
  void DriveChild(Item& item, double localTime);
  void CompleteSlot(std::uint32_t index);
  void Finish(std::uint32_t index);  // completion reached: callbacks, then gone
  void KillSlot(std::uint32_t index, bool runKilled);
  void KillSlotSilently(std::uint32_t index) { KillSlot(index, false); }
  bool TargetGone(const Slot& s) const;
  bool Matches(const Slot& s, const void* target) const;
  void Call(std::uint32_t index, std::function<void()> Slot::*callback);
  void CallFn(const std::function<void()>& fn);
  void Sweep();
  double FullDuration(const Slot& s) const;
  void Recompute(Slot& seq);
  void AddToSequence(std::uint32_t seq, TweenHandle child, double at, int mode);

  std::uint32_t _serial;
  World* _world = nullptr;  // the world whose frame advances it, if any
  std::uint64_t _hook = 0;
  std::deque<Slot> _slots;  // a deque: callbacks run while slots are added
  std::vector<std::uint32_t> _free;
  std::vector<std::uint32_t> _active;  // top-level and nested, in creation order
  std::vector<std::uint32_t> _dead;    // waiting for release
  int _busy = 0;
  bool _activeDirty = false;
};

}  // namespace engine
