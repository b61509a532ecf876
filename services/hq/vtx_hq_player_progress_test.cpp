// Progress before HQ has answered: timed on the manual clock, merged per step
// and result, kept in the preference store.
#include "services/hq/vtx_hq_player_progress.h"

#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/test_context.h"
#include "services/hq/vtx_hq.h"

namespace {

// The constructor body runs once the members exist, so the preference store can open inside `dir`.
// The destructor body runs before they go, so the framework is reset while `world` still lives and
// the store is closed before `dir` is destroyed. The two log switches are static and are put back
// for the tests that follow.
class PlayerProgressTest : public ::testing::Test {
 protected:
  PlayerProgressTest() {
    vtx::VtxLog::IsDebugModeOn = true;
    engine::Debug::SetConsoleOutput(false);
    engine::PlayerPrefs::Open(dir.File("prefs.sqlite"));
  }
  ~PlayerProgressTest() override {
    vtx::testing::ResetFramework();
    engine::PlayerPrefs::Close();
    engine::Debug::SetConsoleOutput(true);
    vtx::VtxLog::IsDebugModeOn = false;
  }
  // Times the stored level, since no level number is passed; `status` decides whether the next
  // call times the same level again or the one after it.
  void Play(vtx::VtxHqPlayerProgress& p, float seconds, int status) {
    p.StartProgress();
    world.RunFor(seconds);
    p.StopProgress(status);
  }
  static std::vector<std::string> Keys(const vtx::VtxHqPlayerProgress::Records& records) {
    std::vector<std::string> keys;
    // One text per record, as key:count:seconds, in list order, so comparing the result also
    // checks the order. `L0020:3:9` is step L002 with status 0, three attempts, nine seconds.
    for (const auto& [key, record] : records) keys.push_back(key + ":" + std::to_string(record.stepCount) + ":" +
                                                            std::to_string(record.stepDuration));
    return keys;
  }

  engine::testing::TempDir dir;
  engine::World world{engine::World::ClockMode::Manual};
};

TEST_F(PlayerProgressTest, AttemptsMergePerLevelAndResultAndTheStoredLevelAdvancesOnSuccessAndStatusTwo) {
  {
    vtx::VtxHqPlayerProgress progress(false);
    world.RunFor(4);
    Play(progress, 2, 1);  // level 1 won
    Play(progress, 3, 0);  // level 2 lost
    Play(progress, 5, 0);  // level 2 lost again
    Play(progress, 1, 2);  // level 2 lost, but the level advances
    // Status 2 is merged under status 0, giving 3 + 5 + 1 = 9 seconds in 3 attempts. GameStart
    // holds the 4 seconds before the first level began. The stored level goes from 1 to 2 on the
    // win and from 2 to 3 on status 2; the two plain losses leave it alone.
    EXPECT_EQ(Keys(progress.Finalized()),
              (std::vector<std::string>{"GameStart1:1:4", "L0011:1:2", "L0020:3:9"}));
    EXPECT_EQ(vtx::VtxHqPlayerProgress::StoredProgressLevel(), 3);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("hqProgressGameStart"), 1);
  }
  // Not delivered: the records are read back on the next launch.
  vtx::VtxHqPlayerProgress next(false);
  EXPECT_EQ(Keys(next.Finalized()), (std::vector<std::string>{"GameStart1:1:4", "L0011:1:2", "L0020:3:9"}));
  EXPECT_TRUE(next.NonFinalized().empty()) << "the first-launch step ran once";
}

TEST_F(PlayerProgressTest, BadArgumentsAndRepeatsAreLoggedAndChangeNothing) {
  engine::LogCapture log;
  vtx::VtxHqPlayerProgress progress(false);
  // L004 is not being tracked either, yet the message differs from the one for L007 below: the
  // status is checked before the step is looked up.
  progress.StopProgress(4, 3);
  EXPECT_TRUE(log.Contains("Stop progress could not be initiated."));
  progress.StartProgress(0);
  EXPECT_TRUE(log.Contains("Level can NOT be lower than 1!"));
  progress.StopProgress(7, 1);
  EXPECT_TRUE(log.Contains("Player progress with key L007 does NOT exist!"));
  progress.StartProgress(1234);
  progress.StartProgress(1234);
  EXPECT_TRUE(log.Contains("Same progress with key: L1234is ALREADY being tracked!"));
  // One entry, not two: the repeated start left the running L1234 as it was, and level 0 opened
  // nothing.
  EXPECT_EQ(progress.NonFinalized().size(), 1u);
  EXPECT_EQ(vtx::VtxHqPlayerProgress::StoredProgressLevel(), 1);
}

TEST_F(PlayerProgressTest, PersistentStepsSurviveAQuitAndResumeWithTheirTime) {
  {
    vtx::VtxHqPlayerProgress progress(true);
    progress.StartProgress(1);
    world.RunFor(6);
    progress.PauseAll();  // the application pauses, then is closed
  }
  vtx::VtxHqPlayerProgress next(true);
  next.StartProgress(1);
  world.RunFor(2);
  next.StopProgress(1, 1);
  ASSERT_EQ(next.Finalized().size(), 2u);
  EXPECT_EQ(next.Finalized()[1].first, "L0011");
  // The 6 seconds stored at the pause plus the 2 played after the restart.
  EXPECT_EQ(next.Finalized()[1].second.stepDuration, 8);
}

TEST(PlayerProgressRecordTest, StepNamesAndTheWireForm) {
  EXPECT_EQ(vtx::PlayerProgress::LevelStepName(1), "L001");
  EXPECT_EQ(vtx::PlayerProgress::LevelStepName(12), "L012");
  EXPECT_EQ(vtx::PlayerProgress::LevelStepName(1234), "L1234");
  vtx::PlayerProgress p;
  p.stepName = "L005";
  p.stepCount = 2;
  p.stepDuration = 7;
  EXPECT_EQ(p.Key(), "L0050");
  // The field order is part of the expectation; a JSON type that sorts its keys would put `status`
  // first.
  EXPECT_EQ(p.ToJson().dump(), R"({"stepName":"L005","stepCount":2,"stepDuration":7,"status":0})");
}

}  // namespace
