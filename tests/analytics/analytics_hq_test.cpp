// The analytics dispatcher and the SDK stand-ins against the real hq-server
// on a loopback port, the game's side on the manual clock: the "first"
// events of an install, and events held until HQ has initialized.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/platform/http_client.h"
#include "engine/platform/network.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/vtx_log.h"
#include "sdks/engine_analytics/engine_analytics.h"
#include "sdks/outside_analytics/outside_analytics.h"
#include "sdks/recorder/sdk_recorder.h"
#include "services/analytics/vtx_analytics_controller.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "tests/hq/hq_test_support.h"

namespace {

using vtx::VtxAnalyticsController;
using vtx::VtxHq;

class AnalyticsHqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetConsoleOutput(getenv("DH_TEST_LOG") != nullptr);
    engine::Network::SetOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(engine::PlayerPrefs::Open(dir.File("prefs.sqlite")));
    engine::Settings::Set("hq_game_id", "1");
    engine::Settings::Set("hq_secret_key", hqtest::HqServer::Secret);
    engine::Settings::Set("application_version", "0.1");
    server = std::make_unique<hqtest::HqServer>(dir);
    server->Start();
    engine::Settings::Set("hq_base_url", server->Url());
    ResetClient();
  }
  void TearDown() override {
    Quit();
    engine::PlayerPrefs::Close();
    for (const char* key : {"hq_game_id", "hq_secret_key", "hq_base_url", "application_version"})
      engine::Settings::Unset(key);
    engine::Network::SetOverride(std::nullopt);
    engine::Debug::SetConsoleOutput(true);
  }

  static void ResetClient() {
    vtx::CoroutineController::Reset();
    vtx::InternetConnectionController::Reset();
    VtxHq::Reset();
    vtx::VtxHqControllerBase::Reset();
    VtxAnalyticsController::Reset();
    engine::HttpClient::Reset();
    sdk::OutsideAnalytics::Instance().Reset();
    sdk::EngineAnalytics::Instance().Reset();
    sdk::SdkRecorder::ResetAll();
  }
  // A launch of the game: a new world with the boot scene's two services.
  void Launch() {
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    scope = std::make_unique<engine::World::CurrentScope>(*world);
    world->CreateGameObject("HQ")->AddComponent<vtx::VtxHqController>();
    world->CreateGameObject("Analytics")->AddComponent<VtxAnalyticsController>();
  }
  void Quit() {
    scope.reset();
    world.reset();
    ResetClient();
  }
  // One frame; the real server's answers take real time, which the frame
  // waits for (bounded), so every run sees the same order.
  void Step() {
    world->Frame(1.0f / 60);
    for (int i = 0; i < 4000 && engine::HttpClient::InFlight() > 0; ++i) {
      engine::HttpClient::PollNow();
      if (engine::HttpClient::InFlight() > 0) usleep(250);
    }
  }
  bool RunUntil(const std::function<bool()>& done, float seconds = 5) {
    for (int frames = static_cast<int>(seconds * 60); frames > 0 && !done(); --frames) Step();
    return done();
  }
  static std::vector<std::string> DesignEvents() {
    std::vector<std::string> ids;
    for (const auto& c : sdk::OutsideAnalytics::Instance().Calls())
      if (c.Method == "NewDesignEvent") ids.push_back(c.Args["eventId"]);
    return ids;
  }
  static std::vector<std::string> EngineEvents() {
    std::vector<std::string> names;
    for (const auto& c : sdk::EngineAnalytics::Instance().Calls()) names.push_back(c.Args["name"]);
    return names;
  }

  engine::testing::TempDir dir;
  std::unique_ptr<hqtest::HqServer> server;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::World::CurrentScope> scope;
};

TEST_F(AnalyticsHqTest, AFreshInstallReportsEachFirstEventOnceAlsoAcrossARestart) {
  Launch();
  VtxAnalyticsController::Report("Early1");
  VtxAnalyticsController::Report("Early2", std::nullopt, nlohmann::ordered_json{{"k", 1}});
  EXPECT_TRUE(DesignEvents().empty());
  ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }));
  Step();

  const auto& calls = sdk::OutsideAnalytics::Instance().Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].Method, "SetCustomId");
  EXPECT_EQ(calls[0].Args["id"], std::to_string(VtxHq::PlayerId())) << "the SDK's user is HQ's player";
  EXPECT_EQ(calls[1].Method, "Initialize");
  EXPECT_EQ(DesignEvents(), (std::vector<std::string>{"Early1", "Early2:k_1", "FirstOpen"}))
      << "held events go in the order they were reported";

  VtxAnalyticsController::ReportFirstLevelCompleted();  // the first game-over
  VtxAnalyticsController::ReportFirstLevelCompleted();
  EXPECT_EQ(EngineEvents(), (std::vector<std::string>{"Early1", "Early2", "FirstOpen", "FirstLevelCompleted"}));

  Quit();
  Launch();
  ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }));
  Step();
  VtxAnalyticsController::ReportFirstLevelCompleted();
  EXPECT_TRUE(DesignEvents().empty()) << "a later session is no first open";
  EXPECT_TRUE(EngineEvents().empty());
}

TEST_F(AnalyticsHqTest, OfflineTheOutsideSdkGetsNothingAndTheEngineServiceEverything) {
  engine::Settings::Set("hq_base_url", "http://127.0.0.1:1/hq");
  Launch();
  VtxAnalyticsController::Report("Offline");
  RunUntil([] { return false; }, 1);
  EXPECT_FALSE(VtxHq::IsInitialized());
  EXPECT_TRUE(sdk::OutsideAnalytics::Instance().Calls().empty());
  EXPECT_EQ(EngineEvents(), (std::vector<std::string>{"Offline"}));
}

}  // namespace
