/*
 * Drives the controller through simulated frames and judges it by step counters, finish callbacks,
 * events and captured log lines. The Digger behaviour supplies routines that count steps, wait on
 * a flag or throw, and most outcomes depend on how many frames pass between a start, a stop and a
 * check. The fixture resets the framework and owns one world for the tests built on it; the last
 * test makes two worlds of its own and picks the current one with a scope.
 */
#include "framework/runtime/coroutine_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "framework/runtime/coroutine_worker.h"
#include "framework/runtime/test_context.h"

using namespace vtx;
using engine::LogCapture;
using engine::LogType;
using engine::Routine;

namespace {
// Its routines count through a pointer to the test's own variable, so the count can still be read
// after the behaviour is destroyed.
class Digger : public engine::Behaviour {
 public:
  // Makes one step per resumption and needs one more resumption to end: with a count of 2 it steps
  // on two frames and finishes on the third.
  Routine Dig(int* steps, int count) {
    for (int i = 0; i < count; ++i) {
      ++*steps;
      co_yield nullptr;
    }
  }
  Routine Once(int* steps) {
    ++*steps;
    co_return;
  }
  // Waits on its own state: resumed after its behaviour is gone, this reads
  // freed memory.
  Routine WaitForFlag(int* steps) {
    co_yield engine::WaitUntil{[this] { return flag; }};
    ++*steps;
  }
  // Throws something that is not a std::exception on its second step.
  Routine ThrowOdd(int* steps) {
    ++*steps;
    co_yield nullptr;
    // An int carries no message, so the log can only report an unknown exception.
    throw 42;
  }
  Routine ThrowStd(int* steps) {
    ++*steps;
    co_yield nullptr;
    throw std::runtime_error("shovel broke");
  }
  bool flag = false;
};

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vtx::testing::ResetFramework();
    VtxLog::IsDebugModeOn = true;
    engine::Debug::SetConsoleOutput(false);
    digger = world.CreateGameObject("Digger")->AddComponent<Digger>();
  }
  void TearDown() override {
    // Both switches are global and would otherwise carry over into later tests.
    VtxLog::IsDebugModeOn = false;
    engine::Debug::SetConsoleOutput(true);
  }
  engine::World world;
  Digger* digger = nullptr;
};
}  // namespace

TEST_F(ControllerTest, DuplicateDefaultKeyIsRefusedOrOverridden) {
  LogCapture log;
  int a = 0, b = 0;
  std::vector<std::pair<char, bool>> finished;
  CoroutineController::StartCoroutine(digger->Dig(&a, 100), false, [&](bool s) { finished.push_back({'a', s}); });
  // Refused, so this routine is dropped and its callback never runs; the final list of finishes
  // has no entry for it.
  CoroutineController::StartCoroutine(digger->Dig(&b, 100), false, [&](bool s) { finished.push_back({'b', s}); });
  EXPECT_TRUE(log.Contains(LogType::Error,
                           "[CoroutineController] : Coroutine ALREADY exists! Key: DiggerDig\nHint: You can override it "
                           "or if you want multiple instances then give this coroutine a key!"));
  world.RunFrames(3);
  EXPECT_EQ(a, 3) << "the first step of a managed routine comes on the frame after its start";
  EXPECT_EQ(b, 0);

  // With the override flag set, the first routine is stopped and this one takes over DiggerDig.
  CoroutineController::StartCoroutine(digger->Dig(&b, 100), true, [&](bool s) { finished.push_back({'b', s}); });
  // The controller logs at Warning level, so its Info line stays out even though SetUp turned
  // debug mode on.
  EXPECT_FALSE(log.Contains(LogType::Log, "OVERRIDEN")) << "the controller's Info lines are filtered out";
  world.RunFrames(3);
  EXPECT_EQ(a, 3) << "the overridden routine runs no further step";
  EXPECT_EQ(b, 3);
  // Only the overridden routine has finished, and as stopped; the new one has made 3 of its 100
  // steps.
  EXPECT_EQ(finished, (std::vector<std::pair<char, bool>>{{'a', true}}));
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning("DiggerDig"));
}

TEST_F(ControllerTest, StopByANewInstanceOfTheSameKind) {
  int a = 0;
  bool stopped = false;
  CoroutineController::StartCoroutine(digger->Dig(&a, 100), false, [&](bool s) { stopped = s; });
  world.RunFrames(2);
  // The new instance only supplies the default key and never runs, so the counter stays at the 2
  // steps already made.
  CoroutineController::StopCoroutine(digger->Dig(&a, 1));
  EXPECT_FALSE(CoroutineController::IsCoroutineRunning("DiggerDig"));
  EXPECT_TRUE(CoroutineController::Coroutines().empty());
  EXPECT_FALSE(stopped) << "the callback waits for the routine's next resumption";
  world.Frame();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(a, 2);

  LogCapture log;
  CoroutineController::StopCoroutine("nothing");
  EXPECT_TRUE(log.Contains(LogType::Error, "Coroutine does NOT exist! Key: nothing"));
  CoroutineController::StopCoroutine(Routine());  // a null routine: nothing, not even a log line
  // The single entry is the error for the unknown key above.
  EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(ControllerTest, ARoutineEndingAtOnceIsRegisteredWhileItRuns) {
  int steps = 0;
  std::vector<std::string> seen;
  std::optional<bool> result;
  CoroutineController::CoroutineStarted.Add([&](VtxCoroutine& c) { seen.push_back("started " + c.Key); });
  CoroutineController::CoroutineFinished.Add(
      [&](VtxCoroutine& c, bool s) { seen.push_back("finished " + c.Key + (s ? " stopped" : "")); });
  CoroutineController::StartCoroutine(digger->Once(&steps), "once", false, [&](bool s) { result = s; });
  // The key is taken from the start call on, before the routine has made its first step.
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning("once"));
  // Held by reference, so the check after the frame sees the worker's list as it is then.
  auto& active = CoroutineWorker::Instance()->ActiveCoroutines;
  EXPECT_NE(std::find(active.begin(), active.end(), "once"), active.end());
  world.Frame();
  EXPECT_EQ(steps, 1);
  // False means that the routine ended by itself and was not stopped.
  EXPECT_EQ(result, std::optional<bool>(false));
  EXPECT_FALSE(CoroutineController::IsCoroutineRunning("once"));
  EXPECT_EQ(seen, (std::vector<std::string>{"started once", "finished once"}));
  EXPECT_TRUE(active.empty());
}

TEST_F(ControllerTest, DelayedActions) {
  int fired = 0;
  // Keyed: refused twice, stopped before its time: never runs.
  CoroutineController::DoAfterGivenTime(1.0f, [&] { fired += 100; }, "later");
  CoroutineController::DoAfterGivenTime(1.0f, [&] { fired += 100; }, "later");
  EXPECT_EQ(CoroutineController::Coroutines().size(), 1u);
  // Ten frames of 0.05 cover 0.5 of the 1.0 wait, so the stop comes halfway.
  world.RunFrames(10, 0.05f);
  CoroutineController::StopCoroutine("later");
  // Forty more frames add 2.0, far past the moment the action would have fired.
  world.RunFrames(40, 0.05f);
  EXPECT_EQ(fired, 0);

  // Real time ignores a time scale of 0; game time does not.
  engine::Time::SetTimeScale(0);
  ActionExtensions::DoAfterGivenTime([&] { fired += 1; }, 0.5f);
  // The last argument selects game time, which stands still while the scale is 0.
  CoroutineController::DoAfterGivenTime(0.5f, [&] { fired += 10; }, std::nullopt, false, false);
  // Nine frames make 0.45, just short of the 0.5 wait.
  world.RunFrames(9, 0.05f);
  EXPECT_EQ(fired, 0);
  // Eleven frames make 0.55, which passes 0.5 without resting on rounding at the exact boundary.
  world.RunFrames(2, 0.05f);
  EXPECT_EQ(fired, 1) << "an unkeyed wait begins at once";
  engine::Time::SetTimeScale(1);
  // The game-time wait gets its 0.5 only now that the scale is 1 again, and adds 10 to the 1
  // already there.
  world.RunFrames(11, 0.05f);
  EXPECT_EQ(fired, 11);

  bool ready = false;
  CoroutineController::DoAfterCondition([&] { return ready; }, [&] { fired += 1000; }, "cond");
  // Refused because the key is taken: its predicate is true at once, so had it started, 5000 would
  // show in the next check.
  CoroutineController::DoAfterCondition([&] { return true; }, [&] { fired += 5000; }, "cond");
  world.RunFrames(5);
  EXPECT_EQ(fired, 11);
  ready = true;
  world.RunFrames(2);
  // The 11 from before plus the 1000 of the first conditional action.
  EXPECT_EQ(fired, 1011);

  CoroutineController::DoAfterFixedUpdate([&] { fired += 1; }, "fixed", false);
  // A keyed routine first steps on the frame after its start, so more than one frame is run to
  // cover the wait as well.
  world.RunFrames(3, 0.02f);
  EXPECT_EQ(fired, 1012);
}

TEST_F(ControllerTest, AMemberRoutineStopsWithItsBehaviour) {
  for (bool immediate : {true, false}) {
    SCOPED_TRACE(immediate ? "destroyed at once" : "destroyed at the end of the frame");
    vtx::testing::ResetFramework();
    auto* doomed = world.CreateGameObject("Doomed")->AddComponent<Digger>();
    int steps = 0, other = 0;
    std::vector<std::string> seen;
    std::optional<bool> callback;
    CoroutineController::CoroutineFinished.Add(
        [&](VtxCoroutine& c, bool s) { seen.push_back(c.Key + (s ? " stopped" : " ended")); });
    CoroutineController::StartCoroutine(doomed->WaitForFlag(&steps), "wait", false, [&](bool s) { callback = s; });
    CoroutineController::StartCoroutine(digger->Dig(&other, 100), "other");
    world.RunFrames(2);
    ASSERT_TRUE(CoroutineController::IsCoroutineRunning("wait"));
    if (immediate) {
      engine::Object::DestroyImmediate(doomed->GetGameObject());
    } else {
      engine::Object::Destroy(doomed->GetGameObject());
      // A plain Destroy takes effect at the end of a frame, so one has to pass before the checks.
      world.Frame();
    }
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("wait")) << "its key is free";
    // The callback has already run here, with no further frame needed, unlike after StopCoroutine,
    // where it waits for the next resumption.
    EXPECT_EQ(callback, std::optional<bool>(true));
    EXPECT_EQ(seen, (std::vector<std::string>{"wait stopped"}));
    world.RunFrames(3);  // nothing of it runs again
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("other")) << "routines of other behaviours run on";
    auto* next = world.CreateGameObject("Next")->AddComponent<Digger>();
    CoroutineController::StartCoroutine(next->WaitForFlag(&steps), "wait");
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("wait")) << "the key can be taken again";
    next->flag = true;
    world.RunFrames(3);
    // The destroyed behaviour's routine added nothing, so this one step belongs to the new owner.
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(seen.back(), "wait ended");
    // This routine belongs to the fixture's digger, which outlives the round, and it writes to a
    // counter local to the round; it must stop before that counter goes.
    CoroutineController::StopCoroutine("other");
  }
}

TEST_F(ControllerTest, AThrowingRoutineEndsItsCallbackRunsAndItsKeyIsFree) {
  struct Case {
    const char* name;
    bool standard;
    const char* logged;
  };
  // The same run is made for both kinds of exception; only the logged text differs.
  const Case cases[] = {{"not a std::exception", false, "Coroutine throwing: unknown exception"},
                        {"a std::exception", true, "Coroutine throwing: shovel broke"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    int steps = 0;
    std::optional<bool> callback;
    CoroutineController::StartCoroutine(c.standard ? digger->ThrowStd(&steps) : digger->ThrowOdd(&steps), "throwing", false, [&](bool s) { callback = s; });
    // The routine steps on the first frame and throws on the second; the remaining two would
    // reveal a further step.
    world.RunFrames(4);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(callback, std::optional<bool>(false)) << "the callback runs as for a routine that ended";
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("throwing")) << "its key is free";
    EXPECT_TRUE(log.Contains(LogType::Exception, c.logged));
    int again = 0;
    CoroutineController::StartCoroutine(digger->Dig(&again, 2), "throwing");
    world.RunFrames(4);
    EXPECT_EQ(again, 2) << "the key can be taken again";
  }
}

// Each world has its own context: the same key is free in each, a routine
// runs in its own world, and a world that ends takes its routines and keys
// with it while the other runs on.
TEST(CoroutineControllerWorldsTest, TwoWorldsKeepTheirOwnRoutinesAndKeys) {
  engine::Debug::SetConsoleOutput(false);
  // No fixture does the reset here, and handlers left by earlier tests would refer to locals that
  // are gone.
  engine::StaticEvents::ClearAll();
  int stepsA = 0, stepsB = 0;
  // Held by pointer so that this world can be ended in the middle of the test while the other
  // lives on.
  auto b = std::make_unique<engine::World>();
  engine::World a;
  {
    // The controller works on the current context, so the scope decides which world's registry
    // receives the key.
    engine::World::CurrentScope scope(a);
    auto* digger = a.CreateGameObject("Digger")->AddComponent<Digger>();
    CoroutineController::StartCoroutine(digger->Dig(&stepsA, 100), "dig");
  }
  {
    engine::World::CurrentScope scope(*b);
    auto* digger = b->CreateGameObject("Digger")->AddComponent<Digger>();
    LogCapture log;
    CoroutineController::StartCoroutine(digger->Dig(&stepsB, 100), "dig");
    EXPECT_TRUE(log.OfType(LogType::Error).empty()) << "the key is taken only in the other world";
    EXPECT_EQ(CoroutineController::Coroutines().size(), 1u);
  }
  // Running one world does not advance the other, hence the different counts of 3 and 5.
  a.RunFrames(3);
  b->RunFrames(5);
  EXPECT_EQ(stepsA, 3);
  EXPECT_EQ(stepsB, 5);

  b.reset();
  a.RunFrames(2);
  // The 3 earlier steps plus 2 more.
  EXPECT_EQ(stepsA, 5) << "the other world runs on";
  {
    engine::World::CurrentScope scope(a);
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("dig"));
    // A context that goes stops what it still holds: nothing of it runs on.
    vtx::Context::Current().Reset();
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("dig"));
  }
  a.RunFrames(3);
  // Three further frames leave the count at 5, so the routine stopped with its context although
  // its world still runs.
  EXPECT_EQ(stepsA, 5);
  engine::Debug::SetConsoleOutput(true);
}
