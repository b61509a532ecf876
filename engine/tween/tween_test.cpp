/*
 * Runs tweens on a private world in fixed frames and checks the values they write, the callbacks
 * they fire and the state their handles report. A typical test binds a local variable through a
 * getter and a setter, advances the world for some seconds, and compares the value with the curve
 * worked out by hand. Free functions such as Tweens() and KillTweens() act on the current world,
 * so the tests rely on the fixture's world being that one unless a scope names another. The last
 * two tests use a bare TweenManager and advance it by hand.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/tween/tween_manager.h"

using namespace engine;

namespace {
// Expected counts and time stamps depend on this step: a one-second tween gets 1 / 0.05 = 20
// updates, and the first frame ends at 0.05.
constexpr float kStep = 0.05f;

// Tweens here hold references to a test's locals, which are gone before the world member is. No
// frame may run after the test body, or a tween still alive would write through a dead reference.
class TweenTest : public ::testing::Test {
 protected:
  // The switch is static, so it outlasts the fixture object; TearDown has to turn it back on for
  // tests elsewhere.
  void SetUp() override { Debug::SetConsoleOutput(false); }
  void TearDown() override { Debug::SetConsoleOutput(true); }

  // Frames of kStep until `seconds` of real time passed.
  void Run(float seconds) { world.RunFor(seconds, kStep); }

  // The linear curve keeps expected values simple: start + (to - start) * time / duration. `v` is
  // captured by reference and must outlive every frame in which the tween runs.
  TweenHandle Linear(float& v, float to, float duration) {
    return TweenValue<float>([&v] { return v; }, [&v](float x) { v = x; }, to, duration).WithEase(Ease::Linear);
  }

  // A new world for each test, so the checks on ActiveCount() see only tweens the test itself
  // made.
  World world;
  std::vector<std::string> log;
};
}  // namespace

TEST_F(TweenTest, RunsWithTheDefaultCurveAndEndsExactlyOnItsEndValue) {
  float v = 0;
  int completed = 0, updates = 0;
  TweenHandle h = TweenValue<float>([&] { return v; }, [&](float x) { v = x; }, 10.0f, 1.0f)
                      .WhenUpdated([&] { ++updates; })
                      .WhenCompleted([&] { ++completed; });
  EXPECT_TRUE(h.IsActive());
  EXPECT_TRUE(h.IsPlaying());
  Run(0.5f);
  // Out-quad gives 1 - (1 - 0.5)^2 = 0.75 at half time, and 0.75 * 10 = 7.5.
  EXPECT_NEAR(v, 7.5f, 1e-3f) << "out-quad at half time";
  Run(0.5f);
  EXPECT_FLOAT_EQ(v, 10);
  EXPECT_EQ(completed, 1);
  // The frame that reaches the end also counts as an update: 1 s / 0.05 s = 20.
  EXPECT_EQ(updates, 20);
  EXPECT_FALSE(h.IsActive());
  Run(0.5f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, DelayHoldsTheStartUntilItHasPassed) {
  float v = 0;
  int started = 0;
  TweenHandle h = Linear(v, 10, 1).WithDelay(0.5f).WhenStarted([&] { ++started; });
  Run(0.4f);
  EXPECT_EQ(started, 0);
  v = 4;  // the start value is read when the delay ends
  Run(0.1f);
  EXPECT_EQ(started, 1);
  // The delay has just run out, so no time has passed on the tween itself and it still writes its
  // start value.
  EXPECT_NEAR(v, 4, 1e-3f);
  Run(0.5f);
  // Starts from the 4 set during the delay: 4 + (10 - 4) * 0.5 = 7. A start value read at creation
  // would give 5.
  EXPECT_NEAR(v, 7, 1e-3f);
  // Elapsed leaves the delay out: one second has passed, half of it waiting.
  EXPECT_NEAR(h.Elapsed(), 0.5f, 1e-4f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(v, 10);
  EXPECT_EQ(started, 1);
}

TEST_F(TweenTest, LoopKinds) {
  struct Case {
    LoopKind kind;
    int loops;
    // Values expected half way through the second loop and after the last one.
    float at1_5, atEnd;
  };
  const Case cases[] = {
      {LoopKind::Yoyo, 2, 0.5f, 0.0f},         // there and back
      {LoopKind::Yoyo, 3, 0.5f, 1.0f},         // there, back, there
      {LoopKind::Restart, 2, 0.5f, 1.0f},      // jumps back to the start
      {LoopKind::Incremental, 2, 1.5f, 2.0f},  // carries on from the end
  };
  for (const Case& c : cases) {
    // Packs both fields into one number for the failure message: the tens are the kind, the last
    // digit the loop count.
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.loops);
    float v = 0;
    int completed = 0;
    TweenHandle h = Linear(v, 1, 1).WithLoops(c.loops, c.kind).WhenCompleted([&] { ++completed; });
    // With `true` the duration covers all loops; each lasts one second, so it equals the loop
    // count.
    EXPECT_FLOAT_EQ(h.Duration(true), static_cast<float>(c.loops));
    Run(0.5f);
    EXPECT_NEAR(v, 0.5f, 1e-3f);
    Run(1.0f);
    EXPECT_NEAR(v, c.at1_5, 1e-3f);
    EXPECT_EQ(h.CompletedLoops(), 1);
    // The time left after the 1.5 s already run. Each case needs at least two loops, or the checks
    // at 1.5 s would come after its end.
    Run(static_cast<float>(c.loops) - 1.5f);
    EXPECT_FLOAT_EQ(v, c.atEnd);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(h.IsActive());
  }
}

TEST_F(TweenTest, EndlessLoopsRunUntilKilledAndStopWhereTheyAre) {
  float v = 0;
  int completed = 0, killed = 0;
  TweenHandle h = Linear(v, 1, 1)
                      .WithLoops(-1, LoopKind::Yoyo)
                      .WhenCompleted([&] { ++completed; })
                      .WhenKilled([&] { ++killed; });
  // An endless tween has no total length, and -1 stands for that.
  EXPECT_FLOAT_EQ(h.Duration(true), -1);
  Run(10.25f);
  EXPECT_TRUE(h.IsActive());
  EXPECT_NEAR(v, 0.25f, 1e-3f) << "ten loops, even count: going up again";
  // A plain kill runs the kill callback but neither moves the value nor reports completion.
  h.Kill();
  EXPECT_FALSE(h.IsActive());
  EXPECT_NEAR(v, 0.25f, 1e-3f);
  Run(1);
  EXPECT_NEAR(v, 0.25f, 1e-3f);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(killed, 1);
}

TEST_F(TweenTest, KillKillWithCompleteAndComplete) {
  enum class How { Kill, KillComplete, Complete, CompleteByTarget, KillByTarget };
  struct Case {
    How how;
    float value;
    int completed;
  };
  const Case cases[] = {
      {How::Kill, 0.5f, 0},     {How::KillComplete, 10, 1},     {How::Complete, 10, 1},
      {How::CompleteByTarget, 10, 1}, {How::KillByTarget, 0.5f, 0},
  };
  // Only the address matters, as the key the by-target calls search for; the number is never read.
  int target = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    float v = 0;
    int completed = 0, killed = 0;
    TweenHandle h = Linear(v, 10, 1).ForTarget(&target).WhenCompleted([&] { ++completed; }).WhenKilled([&] {
      ++killed;
    });
    // One frame, so the value is 10 * 0.05 = 0.5, which is what the cases that don't complete must
    // keep.
    Run(0.05f);
    switch (c.how) {
      case How::Kill: h.Kill(); break;
      case How::KillComplete: h.Kill(true); break;
      case How::Complete: h.Complete(); break;
      case How::CompleteByTarget: EXPECT_EQ(CompleteTweens(&target), 1); break;
      case How::KillByTarget: EXPECT_EQ(KillTweens(&target), 1); break;
    }
    EXPECT_FLOAT_EQ(v, c.value);
    EXPECT_EQ(completed, c.completed);
    // The kill callback reports the end of the tween whichever way it came, so it runs once after
    // a completion too.
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(h.IsActive());
    Run(0.5f);
    EXPECT_FLOAT_EQ(v, c.value) << "nothing moves after the end";
    EXPECT_EQ(completed, c.completed);
    // Once gone, a second kill or complete does nothing.
    h.Complete();
    EXPECT_EQ(completed, c.completed);
  }
}

TEST_F(TweenTest, CompletingGoesToTheEndOfAllLoopsAndStartsAWaitingTween) {
  float v = 0;
  // No frame has run yet: completing works at once, straight from creation.
  Linear(v, 1, 1).WithLoops(2, LoopKind::Yoyo).Complete();
  EXPECT_FLOAT_EQ(v, 0) << "two yoyo loops end where they began";

  float w = 3;
  std::vector<std::string> order;
  // Completing skips the five-second delay, but the start callback still comes before the complete
  // one, so code that pairs the two sees both in order.
  Linear(w, 8, 1)
      .WithDelay(5)
      .WhenStarted([&] { order.push_back("start"); })
      .WhenCompleted([&] { order.push_back("complete"); })
      .Complete();
  EXPECT_FLOAT_EQ(w, 8);
  EXPECT_EQ(order, (std::vector<std::string>{"start", "complete"}));

  float e = 0;
  Linear(e, 1, 1).WithLoops(-1, LoopKind::Yoyo).Complete();
  EXPECT_FLOAT_EQ(e, 1) << "an endless tween completes on its end value";
}

TEST_F(TweenTest, RealTimeTweensIgnoreTheTimeScale) {
  float game = 0, real = 0;
  Linear(game, 1, 1);
  Linear(real, 1, 1).OnRealTime();
  Time::SetTimeScale(0);
  Run(0.5f);
  EXPECT_FLOAT_EQ(game, 0);
  EXPECT_NEAR(real, 0.5f, 1e-3f);
  Time::SetTimeScale(2);
  // Run counts real time. At scale 2 these 0.25 s are 0.5 s of game time, while the real-time
  // tween goes from 0.5 to 0.75.
  Run(0.25f);
  EXPECT_NEAR(game, 0.5f, 1e-3f);
  EXPECT_NEAR(real, 0.75f, 1e-3f);
  // The scale is set through a static call, so it is put back to 1 rather than left for the next
  // test.
  Time::SetTimeScale(1);
}

TEST_F(TweenTest, SnappingWritesWholeUnitsAndIntsAreAlwaysWhole) {
  float f = 0;
  std::vector<float> seen;
  Linear(f, 10, 1).Snapped().WhenUpdated([&] { seen.push_back(f); });
  int i = 0;
  std::vector<int> ints;
  TweenValue<int>([&] { return i; }, [&](int x) { i = x; }, 100, 1.0f)
      .WithEase(Ease::Linear)
      .WhenUpdated([&] { ints.push_back(i); });
  Run(0.25f);
  EXPECT_FLOAT_EQ(f, 3) << "2.5 rounds to a whole unit";
  EXPECT_EQ(i, 25);
  Run(0.75f);
  EXPECT_FLOAT_EQ(f, 10);
  EXPECT_EQ(i, 100);
  for (float s : seen) EXPECT_FLOAT_EQ(s, std::round(s));
  EXPECT_EQ(ints.size(), 20u);
}

TEST_F(TweenTest, RelativeFromAndExplicitStart) {
  float rel = 5;
  // The target is an offset: 5 + 3 = 8 at the end and 6.5 half way.
  Linear(rel, 3, 1).AsRelative();
  float from = 2;
  // The given value becomes the start and the current one the end: from 10 back to 2, so 6 half
  // way.
  Linear(from, 10, 1).AsFrom();
  EXPECT_FLOAT_EQ(from, 10) << "jumps to the from value at once";
  float given = 0;
  // This overload takes the start as well, so the 0 the getter would return is not used: 5 to -5
  // passes 0 half way. Since `given` also began at 0, the check at the end is the one that proves
  // it moved.
  TweenValue<float>([&] { return given; }, [&](float x) { given = x; }, 5.0f, -5.0f, 1.0f).WithEase(Ease::Linear);
  Run(0.5f);
  EXPECT_NEAR(rel, 6.5f, 1e-3f);
  EXPECT_NEAR(from, 6, 1e-3f);
  EXPECT_NEAR(given, 0, 1e-3f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(rel, 8);
  EXPECT_FLOAT_EQ(from, 2);
  EXPECT_FLOAT_EQ(given, -5);
}

TEST_F(TweenTest, VectorColourAndRotationValues) {
  Vector2 a;
  Color c = Color::White();
  Quaternion q = Quaternion::Identity();
  TweenValue<Vector2>([&] { return a; }, [&](Vector2 x) { a = x; }, Vector2(4, -2), 1.0f).WithEase(Ease::Linear);
  TweenValue<Color>([&] { return c; }, [&](Color x) { c = x; }, Color(1, 1, 1, 0), 1.0f).WithEase(Ease::Linear);
  TweenValue<Quaternion>([&] { return q; }, [&](Quaternion x) { q = x; }, Quaternion::Euler(0, 90, 0), 1.0f)
      .WithEase(Ease::Linear);
  Run(0.5f);
  EXPECT_NEAR(a.x, 2, 1e-3f);
  EXPECT_NEAR(a.y, -1, 1e-3f);
  EXPECT_NEAR(c.a, 0.5f, 1e-3f);
  // Compared by angle, not by component, because a quaternion and its negative are the same
  // rotation.
  EXPECT_NEAR(Quaternion::Angle(q, Quaternion::Euler(0, 45, 0)), 0, 0.1f);
  Run(0.5f);
  EXPECT_EQ(a, Vector2(4, -2));
  EXPECT_FLOAT_EQ(c.a, 0);
  EXPECT_NEAR(Quaternion::Angle(q, Quaternion::Euler(0, 90, 0)), 0, 0.1f);
}

TEST_F(TweenTest, PauseAndPlay) {
  float v = 0;
  TweenHandle h = Linear(v, 1, 1);
  Run(0.25f);
  h.Pause();
  EXPECT_TRUE(h.IsActive());
  EXPECT_FALSE(h.IsPlaying());
  // A paused tween is still active but its clock stands still, so these 0.5 s are not made up
  // after Play().
  Run(0.5f);
  EXPECT_NEAR(v, 0.25f, 1e-3f);
  h.Play();
  Run(0.25f);
  EXPECT_NEAR(v, 0.5f, 1e-3f);
  int target = 0;
  TweenHandle t = Linear(v, 0, 1).ForTarget(&target);
  h.Kill();
  // The by-target calls return how many tweens they affected; `h` has no target and is not among
  // them.
  EXPECT_EQ(PauseTweens(&target), 1);
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_EQ(PlayTweens(&target), 1);
  EXPECT_TRUE(t.IsPlaying());
}

TEST_F(TweenTest, KillAndCompleteByTargetAndId) {
  int cart = 0, shovel = 0;
  float a = 0, b = 0, c = 0;
  Linear(a, 1, 1).ForTarget(&cart);
  Linear(b, 1, 1).ForTarget(&cart).WithId("bump");
  Linear(c, 1, 1).ForTarget(&shovel).WithId("bump");
  Run(0.5f);
  EXPECT_TRUE(HasTweens(&cart));
  // Matches by target alone, so the tween that also has an id is included.
  EXPECT_EQ(KillTweens(&cart), 2);
  EXPECT_FALSE(HasTweens(&cart));
  EXPECT_EQ(KillTweens(&cart), 0);
  EXPECT_EQ(KillTweens(nullptr), 0);
  Run(0.25f);
  EXPECT_NEAR(a, 0.5f, 1e-3f);
  EXPECT_NEAR(b, 0.5f, 1e-3f);
  EXPECT_NEAR(c, 0.75f, 1e-3f);
  // Two tweens were given this id, but one went with the cart, so only the shovel's is left to
  // count.
  EXPECT_EQ(CompleteTweensWithId("bump"), 1);
  EXPECT_FLOAT_EQ(c, 1);
  EXPECT_EQ(KillTweensWithId("bump"), 0);
}

TEST_F(TweenTest, DestroyedObjectTargetIsDroppedSilently) {
  GameObject* go = world.CreateGameObject("target");
  Transform* t = go->GetTransform();
  int calls = 0;
  TweenHandle h = TweenValue<Vector3>([t] { return t->LocalPosition(); },
                                      [t](Vector3 p) { t->SetLocalPosition(p); }, Vector3(5, 0, 0), 1.0f)
                      .ForTarget(static_cast<const Object*>(t))
                      .WhenUpdated([&] { ++calls; })
                      .WhenCompleted([&] { ++calls; })
                      .WhenKilled([&] { ++calls; });
  Run(0.25f);
  // The count should grow by exactly one from here. A completion or kill callback for the lost
  // target would push it higher, so this also checks that the drop is silent.
  const int before = calls;
  Object::Destroy(go);
  Run(0.05f);  // the destroy happens at the end of this frame
  Run(1.0f);   // the guard must stop the writes into the freed transform
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(calls, before + 1) << "only the update of the frame it was destroyed in";
  h.Complete();  // a complete on the dead tween must not write either
  EXPECT_EQ(Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, TweensMayBeStartedKilledAndCompletedFromCallbacks) {
  float a = 0, b = 0;
  TweenHandle second;
  Linear(a, 1, 0.5f).WhenCompleted([&] { second = Linear(b, 1, 0.5f); });
  Run(0.5f);
  EXPECT_FLOAT_EQ(a, 1);
  EXPECT_TRUE(second.IsActive());
  EXPECT_FLOAT_EQ(b, 0) << "a tween made during the update first moves the next frame";
  Run(0.5f);
  EXPECT_FLOAT_EQ(b, 1);

  // Many tweens made inside an update (the storage grows under it), one that
  // kills itself and one that completes itself from its update.
  float c = 0, d = 0;
  std::vector<float> spawned(200, 0);
  TweenHandle self;
  // The handle is declared first so that the lambda can capture it by reference; it is assigned
  // before any frame runs. At 0.2 the value is not yet above the limit, so the kill comes a frame
  // later, at 0.25.
  self = Linear(c, 1, 1).WhenUpdated([&] {
    if (c > 0.2f) self.Kill();
  });
  TweenHandle completer;
  completer = Linear(d, 1, 1).WhenUpdated([&] {
    // Two hundred new tweens while this one's own callback is running: the slot being updated must
    // stay valid as the storage grows.
    for (float& s : spawned) Linear(s, 1, 0.1f);
    completer.Complete();
  });
  Run(0.5f);
  EXPECT_FALSE(self.IsActive());
  EXPECT_NEAR(c, 0.25f, 1e-3f);
  EXPECT_FLOAT_EQ(d, 1);
  for (float s : spawned) EXPECT_FLOAT_EQ(s, 1);
  EXPECT_EQ(Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, AHandleOutlivesItsTweenAndItsSlot) {
  float a = 0, b = 0;
  TweenHandle old = Linear(a, 1, 0.1f);
  Run(0.1f);
  EXPECT_FALSE(old.IsActive());
  TweenHandle fresh = Linear(b, 1, 1);  // reuses the slot
  // The old handle carries the slot's earlier generation, so it must not reach the tween that now
  // lives there.
  old.Kill();
  // Setters on a stale handle must do nothing. If they hit the new tween, the delay would keep `b`
  // from its end and the callback would fail the test.
  old.WithDelay(10).WhenCompleted([] { FAIL(); });
  EXPECT_TRUE(fresh.IsActive());
  Run(1);
  EXPECT_FLOAT_EQ(b, 1);
  // A default handle refers to no tween; asking it or killing through it must be harmless.
  EXPECT_FALSE(TweenHandle().IsActive());
  TweenHandle().Kill(true);
}

TEST_F(TweenTest, TweensGoWithTheirWorld) {
  float v = 0;
  TweenHandle h;
  {
    World other;
    // Makes `other` the current world, so the tween below is registered there and not with the
    // fixture's world.
    World::CurrentScope scope(other);
    h = Linear(v, 1, 1).WhenKilled([] { FAIL() << "no callbacks when the world goes"; });
    other.RunFor(0.5f, kStep);
    EXPECT_NEAR(v, 0.5f, 1e-3f);
  }
  // The manager is gone by now, so the handle has to find that out without touching it.
  EXPECT_FALSE(h.IsActive());
  h.Kill();
  {
    World again;  // may well sit where the last one did
    World::CurrentScope scope(again);
    // A world at the same address must not inherit the old tweens, and running it must leave `v`
    // where it was.
    EXPECT_EQ(Tweens().ActiveCount(), 0);
    again.RunFor(0.5f, kStep);
  }
  EXPECT_NEAR(v, 0.5f, 1e-3f);
}

TEST_F(TweenTest, AThrowingCallbackIsLoggedAndTheOthersRunOn) {
  LogCapture capture;
  float a = 0, b = 0;
  // Throws on both frames of its run. The value still reaches its end, and the tween created after
  // it is advanced as usual.
  Linear(a, 1, 0.1f).WhenUpdated([] { throw std::runtime_error("boom"); });
  Linear(b, 1, 0.1f);
  Run(0.1f);
  EXPECT_TRUE(capture.Contains("boom"));
  EXPECT_FLOAT_EQ(a, 1);
  EXPECT_FLOAT_EQ(b, 1);
}

TEST_F(TweenTest, SequenceOrdersAppendJoinInsertIntervalAndCallbacks) {
  float a = 0, b = 0, c = 0, d = 0;
  auto stamp = [&](const char* what) {
    // Cuts the time to four characters, so 0.05 s reads "0.05". Unscaled time is the world's frame
    // clock, which makes the stamps multiples of the step.
    return [this, what] { log.push_back(std::string(what) + "@" + std::to_string(Time::UnscaledTime()).substr(0, 4)); };
  };
  int completed = 0;
  // The resulting timeline: `a` 0 to 0.5, `b` 0.5 to 1, `c` joins the start of `b` and ends at
  // 0.75, `d` 0.25 to 0.5, then the interval up to 1.5, where the callback sits.
  TweenHandle seq = MakeSequence()
                        .Append(Linear(a, 1, 0.5f).WhenStarted(stamp("a")))
                        .Append(Linear(b, 1, 0.5f).WhenStarted(stamp("b")))
                        .Join(Linear(c, 1, 0.25f).WhenStarted(stamp("c")))
                        .Insert(0.25f, Linear(d, 1, 0.25f).WhenStarted(stamp("d")))
                        .AddInterval(0.5f)
                        .AddCallback(stamp("callback"))
                        .CallAt(0.1f, stamp("early"))
                        .WhenCompleted([&] { ++completed; });
  EXPECT_FLOAT_EQ(seq.Duration(), 1.5f);
  Run(0.75f);
  EXPECT_FLOAT_EQ(a, 1);
  EXPECT_NEAR(b, 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(c, 1);
  EXPECT_FLOAT_EQ(d, 1);
  Run(0.75f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(seq.IsActive());
  // Order follows time, not the order of building: "early" was added last but fires second.
  // Entries at the same time, `b` and `c`, keep the order they were added in.
  EXPECT_EQ(log, (std::vector<std::string>{"a@0.05", "early@0.10", "d@0.25", "b@0.50", "c@0.50", "callback@1.50"}));
}

TEST_F(TweenTest, SequenceLoopsKillAndComplete) {
  // Yoyo: there and back through its children.
  float a = 0, b = 0;
  int calls = 0;
  TweenHandle yoyo = MakeSequence()
                         .Append(Linear(a, 1, 0.5f))
                         .Append(Linear(b, 1, 0.5f))
                         .AddCallback([&] { ++calls; })
                         .WithLoops(2, LoopKind::Yoyo);
  // One pass takes a second, so this is 0.25 s into the way back: `b` has dropped to 0.5 and `a`,
  // played last in reverse, has not moved yet.
  Run(1.25f);
  EXPECT_FLOAT_EQ(a, 1);
  EXPECT_NEAR(b, 0.5f, 1e-3f);
  Run(0.75f);
  EXPECT_FLOAT_EQ(a, 0);
  EXPECT_FLOAT_EQ(b, 0);
  EXPECT_FALSE(yoyo.IsActive());

  // Restart: back to the start values, the callback once per loop.
  float r = 0;
  int loops = 0;
  MakeSequence().Append(Linear(r, 1, 0.5f)).AddCallback([&] { ++loops; }).WithLoops(3);
  // Half way through the second of three half-second loops, so `r` has jumped back to 0 and
  // climbed to 0.5.
  Run(0.75f);
  EXPECT_NEAR(r, 0.5f, 1e-3f);
  Run(1.0f);
  EXPECT_EQ(loops, 3);
  EXPECT_FLOAT_EQ(r, 1);

  // Kill: the children stop where they are; complete: they finish.
  float k = 0, m = 0;
  int childDone = 0, tail = 0;
  // Keeps the child's own handle to show that killing the sequence takes the child with it.
  TweenHandle child = Linear(k, 1, 1).WhenCompleted([&] { ++childDone; });
  TweenHandle killed = MakeSequence().Append(child);
  TweenHandle completedSeq = MakeSequence()
                                 .Append(Linear(m, 1, 1).WhenCompleted([&] { ++childDone; }))
                                 .AddCallback([&] { ++tail; });
  Run(0.5f);
  killed.Kill();
  EXPECT_FALSE(child.IsActive());
  completedSeq.Complete();
  EXPECT_NEAR(k, 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(m, 1);
  // Only the child of the completed sequence counts; the one in the killed sequence ends without a
  // completion.
  EXPECT_EQ(childDone, 1);
  EXPECT_EQ(tail, 1);
  Run(1);
  EXPECT_NEAR(k, 0.5f, 1e-3f);
  EXPECT_EQ(Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, DelayedCallRunsOnceOnItsClock) {
  int game = 0, real = 0;
  TweenDelayedCall(0.5f, [&] { ++game; });
  // The last argument puts the call on the unscaled clock, so it fires while the time scale is 0.
  TweenDelayedCall(0.5f, [&] { ++real; }, true);
  Time::SetTimeScale(0);
  Run(0.6f);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(real, 1);
  Time::SetTimeScale(1);
  Run(1.0f);
  EXPECT_EQ(game, 1);
  EXPECT_EQ(real, 1);
}

namespace {
// Starts a tween in Update and reads it in LateUpdate of the same frame.
class Phases : public Behaviour {
 public:
  // Starts at -1, which the tween never writes, so a LateUpdate that did not run would show.
  float value = 0, seenInLate = -1;
  void Update() override {
    // Update runs every frame; without the flag each one would start another tween on the same
    // value.
    if (!started) TweenValue<float>([this] { return value; }, [this](float x) { value = x; }, 1.0f, 0.5f).WithEase(Ease::Linear);
    started = true;
  }
  void LateUpdate() override { seenInLate = value; }
  bool started = false;
};
}  // namespace

TEST_F(TweenTest, TweensAdvanceBetweenUpdateAndLateUpdate) {
  auto* p = world.CreateGameObject("p")->AddComponent<Phases>();
  world.Frame(0.1f);
  // 0.1 s of a 0.5 s tween is a fifth of the way from 0 to 1.
  EXPECT_NEAR(p->seenInLate, 0.2f, 1e-4f) << "made in Update, advanced by that frame's delta";
}

TEST(TweenManagerTest, AStandaloneManagerAdvancesOnlyWhenAsked) {
  TweenManager manager;
  float v = 0;
  TweenHandle h = manager.Track(std::make_unique<ValueTrack<float>>([&] { return v; }, [&](float x) { v = x; }, 2.0f), 1)
                      .WithEase(Ease::Linear);
  // No world drives this manager, so this call is its only source of time: half of one second
  // gives 2 * 0.5 = 1.
  manager.Update(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(v, 1);
  // Clear also invalidates handles already given out, as the next check shows.
  manager.Clear();
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(manager.ActiveCount(), 0);
}

TEST(TweenManagerTest, FloatFramesThatSumAHairShortStillEndOnTime) {
  TweenManager manager;
  float v = 0;
  bool done = false;
  // 3 x 0.1f sums to 0.3000000045, below 0.3f (0.3000000119).
  manager.Track(std::make_unique<ValueTrack<float>>([&] { return v; }, [&](float x) { v = x; }, 1.0f), 0.3f)
      .WhenCompleted([&] { done = true; });
  // The sum falls about 0.000000007 s short of the duration. The end check has to allow for that,
  // or the tween would need a fourth frame to complete.
  for (int i = 0; i < 3; ++i) manager.Update(0.1f, 0.1f);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(v, 1);
}
