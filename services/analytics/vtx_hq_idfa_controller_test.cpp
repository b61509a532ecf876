// The consent prompt and the play time the session reporter counts, with the
// platform's prompt stand-in on the manual clock and HQ out of reach (the
// seconds then add up on the device, where the test reads them).
#include "services/analytics/vtx_hq_idfa_controller.h"

#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/platform/network.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "engine/platform/test_temp_dir.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/test_context.h"
#include "sdks/recorder/sdk_recorder.h"
#include "sdks/tracking_consent/tracking_consent.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "services/hq/vtx_hq_session_reporting.h"

namespace {

class ConsentPlayTimeTest : public ::testing::Test {
 protected:
  ConsentPlayTimeTest() {
    engine::Debug::SetConsoleOutput(false);
    engine::PlayerPrefs::Open(dir.File("prefs.sqlite"));
    engine::Network::SetOverride(engine::NetworkReachability::NotReachable);
    engine::Settings::Set("hq_base_url", "http://127.0.0.1:9/hq");
    engine::Settings::Set("simulate_platform", std::to_string(vtx::VtxHqConfig::IosPlatformId));
  }
  ~ConsentPlayTimeTest() override {
    world.reset();
    vtx::testing::ResetFramework();
    vtx::VtxHq::SimulatePlatform = 0;
    sdk::TrackingConsent::Instance().Reset();
    sdk::SdkRecorder::ResetAll();
    for (const char* key : {"hq_base_url", "simulate_platform"}) engine::Settings::Unset(key);
    engine::Network::SetOverride(std::nullopt);
    engine::PlayerPrefs::Close();
    engine::Debug::SetConsoleOutput(true);
  }
  void Boot() {
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    world->CreateGameObject("HQ")->AddComponent<vtx::VtxHqController>();
    vtx::VtxHqIDFAController::Initialize();
    world->RunFor(1);
    ASSERT_TRUE(vtx::VtxHqControllerBase::IsInitialized()) << "the gate opens offline";
  }
  // Seconds counted once play stops.
  int PlayedWhenPaused() {
    world->SetPaused(true);
    world->Frame(1.0f / 60);
    return vtx::VtxHqSessionReporting::Duration();
  }

  engine::testing::TempDir dir;
  std::unique_ptr<engine::World> world;
};

TEST_F(ConsentPlayTimeTest, ThePlatformsPromptAtTheStartIsNoPlayTime) {
  struct Case {
    const char* name;
    int answer;
    bool promptAtStart;
    int played;
  } cases[] = {
      // The boot asks once the gate is open; the prompt takes 20 s, then 5 s of play.
      {"authorized at the start", 3, true, 5},
      {"denied at the start", 2, true, 5},
      // Asked during play instead (the remote switch is off): the game's own
      // business, its time counts: the second of the boot, 5 s, the prompt's 20.5 s.
      {"a prompt during play", 3, false, 26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sdk::TrackingConsent::Instance().SetAnswer(c.answer, 20);
    if (!c.promptAtStart) engine::PlayerPrefs::SetString("settings", R"({"idfaAuthenticationOnInitialize":false})");
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_EQ(vtx::VtxHqIDFAController::IsRequestPending(), c.promptAtStart);
    if (!c.promptAtStart) {
      world->RunFor(5);
      vtx::VtxHqIDFAController::RequestAuthorization(false, true);
      ASSERT_TRUE(vtx::VtxHqIDFAController::IsRequestPending());
    }
    world->RunFor(20.5f);
    ASSERT_FALSE(vtx::VtxHqIDFAController::IsRequestPending()) << "answered";
    world->RunFor(c.promptAtStart ? 4.5f : 0);
    EXPECT_NEAR(PlayedWhenPaused(), c.played, 1);
    world.reset();
    vtx::testing::ResetFramework();
    sdk::TrackingConsent::Instance().Reset();
    engine::PlayerPrefs::DeleteAll();
  }
}

}  // namespace
