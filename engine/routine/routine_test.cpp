/*
 * Checks when each kind of wait ends, what stops a routine and which default key it reports.
 * Running routines leave traces in g_steps or ticks, and the tests compare these after advancing
 * the world by a chosen number of frames. StartCoroutine runs a routine up to its first yield, so
 * a trace exists before a frame has passed. SetUp clears g_steps because it outlives the fixture,
 * while the world and its Runner are new for each test. The key tests create routines without
 * starting them.
 */
#include "engine/routine/routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/world.h"

using namespace engine;

namespace {
std::vector<std::string> g_steps;

// Takes the name by value, so the coroutine frame keeps its own copy across the yield and needs
// nothing from the caller.
Routine Child(std::string name) {
  g_steps.push_back(name + ".1");
  co_yield nullptr;
  g_steps.push_back(name + ".2");
}

Routine FreeRoutine() { co_return; }

class Runner : public Behaviour {
 public:
  Routine Steps() {
    g_steps.push_back("start");
    co_yield nullptr;
    g_steps.push_back("frame");
    co_yield WaitForSeconds{1.0f};
    g_steps.push_back("seconds");
    co_yield WaitForSecondsRealtime{1.0f};
    g_steps.push_back("realtime");
    // The runner keeps this predicate and polls it on later frames, so the captured object must
    // live until the wait ends or the routine is stopped.
    co_yield WaitUntil{[this] { return flag; }};
    g_steps.push_back("until");
    co_yield Child("child");
    g_steps.push_back("after-child");
    co_yield WaitForFixedUpdate{};
    g_steps.push_back("fixed");
    co_yield WaitForEndOfFrame{};
    g_steps.push_back("end-of-frame");
  }
  Routine Forever() {
    for (;;) {
      // Counts before yielding, so starting the routine already gives one tick: three frames later
      // the count is 4.
      ++ticks;
      co_yield nullptr;
    }
  }
  Routine Throws() {
    // Gets the routine past its start, so the exception escapes during a later world frame, where
    // the runner reports it and ends the routine.
    co_yield nullptr;
    throw std::runtime_error("broken routine");
  }
  bool flag = false;
  int ticks = 0;
};

struct StaticOwner {
  // A static member receives no object, so the defaulted RoutineOf parameter carries the class
  // name for the key.
  static Routine Poll(RoutineOf<StaticOwner> = {}) { co_return; }
};

// Not a Behaviour: the class part of a key must work for other classes too. OtherPlain repeats the
// method name, so only the class tells their keys apart.
struct Plain {
  Routine Method() { co_return; }
  Routine Looked() const { co_return; }
};
struct OtherPlain {
  Routine Method() { co_return; }
};
template <class T>
struct Box {
  Routine Method(T) { co_return; }
};
// Free functions taking an object first belong to no class.
Routine TakesARunner(Runner&) { co_return; }
Routine TakesAString(const std::string&) { co_return; }

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_steps.clear();
    runner = world.CreateGameObject("Runner")->AddComponent<Runner>();
  }
  World world;
  Runner* runner = nullptr;
};
}  // namespace

TEST_F(RoutineTest, EveryWaitInstructionResumesAtItsPoint) {
  Time::SetTimeScale(0.5f);
  RoutineHandle h = runner->StartCoroutine(runner->Steps());
  EXPECT_EQ(g_steps, (std::vector<std::string>{"start"})) << "the first step runs at once";
  world.Frame(0.1f);
  EXPECT_EQ(g_steps.back(), "frame");
  world.RunFrames(19, 0.1f);  // 1.9 s real = 0.95 s game
  EXPECT_EQ(g_steps.back(), "frame");
  world.Frame(0.1f);
  EXPECT_EQ(g_steps.back(), "seconds");
  // Nine frames are 0.9 s real but 0.45 s game. The tenth reaches 1.0 s real, when a scaled wait
  // would still be only half done.
  world.RunFrames(9, 0.1f);
  EXPECT_EQ(g_steps.back(), "seconds") << "real seconds ignore the time scale";
  world.Frame(0.1f);
  EXPECT_EQ(g_steps.back(), "realtime");
  world.RunFrames(3, 0.1f);
  EXPECT_EQ(g_steps.back(), "realtime");
  // Setting the flag resumes nothing by itself; the next frame's poll sees it, logs "until" and
  // goes straight into the child.
  runner->flag = true;
  world.Frame(0.1f);
  EXPECT_EQ(g_steps.back(), "child.1") << "a nested routine starts at once";
  // The child ends on this resume and its parent goes on within the same frame, hence two new
  // entries.
  world.Frame(0.1f);
  EXPECT_EQ((std::vector<std::string>(g_steps.end() - 2, g_steps.end())),
            (std::vector<std::string>{"child.2", "after-child"}));
  world.Frame(0.1f);  // fixed step comes before the end of frame
  EXPECT_EQ((std::vector<std::string>(g_steps.end() - 2, g_steps.end())),
            (std::vector<std::string>{"fixed", "end-of-frame"}));
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, RoutinesEndWithTheirObject) {
  RoutineHandle h = runner->StartCoroutine(runner->Forever());
  world.RunFrames(3);
  EXPECT_EQ(runner->ticks, 4);
  runner->GetGameObject()->SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  runner->GetGameObject()->SetActive(true);
  world.RunFrames(3);
  EXPECT_EQ(runner->ticks, 4) << "reactivation does not bring a routine back";

  h = runner->StartCoroutine(runner->Forever());
  runner->SetEnabled(false);
  world.Frame();
  EXPECT_TRUE(h.IsRunning()) << "disabling the behaviour alone leaves its routines running";
  Object::Destroy(runner->GetGameObject());
  world.Frame();
  EXPECT_FALSE(h.IsRunning());
  // Count covers the whole world, so the routine stopped earlier by deactivation must be gone as
  // well.
  EXPECT_EQ(world.Routines().Count(), 0u);
}

TEST_F(RoutineTest, StopAndExceptions) {
  RoutineHandle h = runner->StartCoroutine(runner->Forever());
  // The first step already ran inside StartCoroutine, so the count stays at 1 however many frames
  // follow.
  runner->StopCoroutine(h);
  world.RunFrames(2);
  EXPECT_EQ(runner->ticks, 1);
  LogCapture log;
  // The exception is expected, so it is kept off the console; the capture must still receive it.
  Debug::SetConsoleOutput(false);
  h = runner->StartCoroutine(runner->Throws());
  world.RunFrames(2);
  Debug::SetConsoleOutput(true);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(log.Contains(LogType::Exception, "broken routine"));
  runner->GetGameObject()->SetActive(false);
  LogCapture log2;
  Debug::SetConsoleOutput(false);
  EXPECT_FALSE(runner->StartCoroutine(runner->Forever()));
  Debug::SetConsoleOutput(true);
  EXPECT_EQ(log2.OfType(LogType::Error).size(), 1u) << "an inactive object cannot run routines";
}

TEST_F(RoutineTest, RoutinesKnowTheirMakerForDefaultKeys) {
  Routine a = runner->Forever();
  Routine b = runner->Forever();
  EXPECT_EQ(a.DefaultKey(), "RunnerForever");
  EXPECT_EQ(a.DefaultKey(), b.DefaultKey()) << "every instance of one routine kind shares the key";
  EXPECT_NE(a.DefaultKey(), runner->Steps().DefaultKey());
  EXPECT_EQ(FreeRoutine().DefaultKey(), "");
  EXPECT_EQ(StaticOwner::Poll().DefaultKey(), "StaticOwnerPoll");
  EXPECT_EQ(Plain{}.Method().FunctionName(), "Method");
  EXPECT_EQ(Routine().DefaultKey(), "");
  // A lambda's call operator is a member of its closure type, yet its key must be empty like a
  // free function's.
  auto lambda = []() -> Routine { co_return; };
  EXPECT_EQ(lambda().DefaultKey(), "");
}

TEST_F(RoutineTest, MemberRoutinesOfAnyClassHaveTheirClassAndFreeFunctionsNone) {
  Plain plain;
  const Plain& constPlain = plain;
  OtherPlain other;
  // These routines are never started, so the ones made from temporaries (the Box and the string)
  // do not use them after they are gone.
  const std::pair<Routine, const char*> cases[] = {
      {plain.Method(), "PlainMethod"},
      {constPlain.Looked(), "PlainLooked"},
      {other.Method(), "OtherPlainMethod"},
      {Box<int>{}.Method(1), "BoxMethod"},
      {runner->Forever(), "RunnerForever"},
      {TakesAString("x"), ""},
  };
  for (const auto& [routine, key] : cases) EXPECT_EQ(routine.DefaultKey(), key) << key;
#if defined(DH_ROUTINE_SIGNATURE)
  EXPECT_EQ(TakesARunner(*runner).DefaultKey(), "") << "a free function is no member of its first parameter's class";
#else
  // This compiler names no signature to tell the two apart (see routine.h).
  EXPECT_EQ(TakesARunner(*runner).DefaultKey(), "RunnerTakesARunner");
#endif
}

TEST_F(RoutineTest, ManualSteppingHandsOnInstructions) {
  // A wrapper stepping an inner routine by hand, as a routine manager does.
  auto wrapper = [](Routine inner) -> Routine {
    // Holds the inner routine back for a frame. That g_steps is still empty after the start shows
    // that calling Steps() runs none of its body.
    co_yield nullptr;
    while (inner.MoveNext()) co_yield std::move(inner.Current());
    g_steps.push_back("wrapper-done");
  };
  runner->StartCoroutine(wrapper(runner->Steps()));
  EXPECT_TRUE(g_steps.empty());
  world.Frame(0.1f);
  EXPECT_EQ(g_steps, (std::vector<std::string>{"start"}));
  world.Frame(0.1f);
  EXPECT_EQ(g_steps.back(), "frame");
  // The wrapper yields the inner WaitForSeconds as its own, so the runner times it: ten frames of
  // 0.1 make up the second. Waiting one frame per step would have run past "seconds" by now.
  world.RunFrames(10, 0.1f);
  EXPECT_EQ(g_steps.back(), "seconds");
}
