// The quality tuner on the manual clock: the frame rate is what the frames'
// durations say.
#include "services/hq/vtx_hq_live_tune.h"

#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/platform/network.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/window/vertical_sync.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/test_context.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_fps_sampler.h"
#include "tests/support/event_test_access.h"

namespace {

class LiveTuneTest : public ::testing::Test {
 protected:
  LiveTuneTest() {
    engine::Debug::SetConsoleOutput(false);
    vtx::VtxLog::IsDebugModeOn = true;
    engine::PlayerPrefs::Open(dir.File("prefs.sqlite"));
    // Without a connection LoadConfig never looks at the server's suggestion, so a tune without a
    // stored result measures.
    engine::Network::SetOverride(engine::NetworkReachability::NotReachable);
  }
  ~LiveTuneTest() override {
    // The tuner goes first, while the framework holding its callbacks and the open preferences are
    // still there.
    tune.reset();
    vtx::testing::ResetFramework();
    engine::Network::SetOverride(std::nullopt);
    engine::PlayerPrefs::Close();
    vtx::VtxLog::IsDebugModeOn = false;
    engine::Debug::SetConsoleOutput(true);
  }
  // The tuner as HQ's answer starts it, then `seconds` of frames at `fps`.
  void Tune(float fps, float seconds = 3) {
    tune = std::make_unique<vtx::VtxHqLiveTune>();
    // Added before the event is raised, so that no applied quality is missed.
    tune->QualitySettingsApplied.Add([this](int q) { applied.push_back(q); });
    vtx::VtxHqGameSettings settings;
    settings.liveTuneEnabled = true;
    engine::EventTestAccess::Raise(vtx::VtxHq::Initialized, nlohmann::json::object(), settings);
    // Each frame lasts 1 / fps seconds, about 0.042 at 24 FPS, and that is the rate the sampler
    // sees. The run must be long enough for the quick tune's sample to complete.
    world.RunFor(seconds, 1.0f / fps);
  }

  engine::testing::TempDir dir;
  engine::World world{engine::World::ClockMode::Manual};
  std::unique_ptr<vtx::VtxHqLiveTune> tune;
  std::vector<int> applied;
};

TEST_F(LiveTuneTest, TheQuickTuneAppliesTheQualityOfTheMeasuredRateWithoutFinishing) {
  // Switched on first, so that finding it off below proves the tuner did it.
  engine::VerticalSync::Set(true);
  engine::LogCapture log;
  Tune(24);
  EXPECT_EQ(applied, (std::vector<int>{5})) << "24 * 9 / 60 + 1 = 4.6";
  EXPECT_FALSE(engine::VerticalSync::IsOn()) << "an applied quality paces frames to the target, not the display";
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("qualitySetting")) << "nothing stored: the next start tunes again";
  EXPECT_FALSE(tune->IsTuningCompleted);
  EXPECT_FALSE(log.Contains("PerformanceReport")) << "no report of an unfinished tune";
}

TEST_F(LiveTuneTest, FortySixFramesASecondNeedNoTuning) {
  // 46 / 60 is 0.767, just above the 0.75 at which the quick tune steps in.
  Tune(46);
  EXPECT_TRUE(applied.empty());
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("qualitySetting"));
}

TEST_F(LiveTuneTest, AStoredResultIsAppliedAndEndsTuning) {
  engine::PlayerPrefs::SetInt("qualitySetting", 4);
  engine::LogCapture log;
  Tune(20);
  EXPECT_EQ(applied, (std::vector<int>{4}));
  // Measuring 20 FPS would give 20 * 9 / 60 + 1 = 4 as well, so this flag is what tells the stored
  // result from a quick tune.
  EXPECT_TRUE(tune->IsTuningCompleted);
  tune->TakeSnapshot(1);
  EXPECT_TRUE(log.Contains("Tuning is already completed"));
}

TEST_F(LiveTuneTest, TheUsersSwitchTurnsTuningOff) {
  tune = std::make_unique<vtx::VtxHqLiveTune>();
  // Set before the event is raised, because OnInitialized checks the switch once and then starts
  // nothing.
  tune->SetIsLiveTuneEnabled(0);
  tune->QualitySettingsApplied.Add([this](int q) { applied.push_back(q); });
  vtx::VtxHqGameSettings settings;
  settings.liveTuneEnabled = true;
  engine::EventTestAccess::Raise(vtx::VtxHq::Initialized, nlohmann::json::object(), settings);
  // 20 FPS is far below the limit, so a tuner that was on would have applied a quality.
  world.RunFor(3, 1.0f / 20);
  EXPECT_TRUE(applied.empty());
}

TEST(FpsSamplerTest, OutliersBeyondOneDeviationAreDropped) {
  // The mean is 50 and the deviation roughly 20: 60 lies 10 away and stays, 10 lies 40 away and
  // goes.
  std::vector<float> values{60, 60, 60, 60, 10};
  EXPECT_EQ(vtx::VtxHqFpsSampler::SkipOutliers(values, 1.0f), (std::vector<float>{60, 60, 60, 60}));
  // No values must give 0, not a division by a count of zero.
  EXPECT_FLOAT_EQ(vtx::VtxHqFpsSampler::StandardDeviation({}), 0);
  EXPECT_TRUE(vtx::VtxHqFpsSampler::SkipOutliers({}, 1.0f).empty());
}

}  // namespace
