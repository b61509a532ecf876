// The analytics dispatcher and the SDK stand-ins against the real hq-server
// on a loopback port, the game's side on the manual clock: the "first"
// events of an install, and events held until HQ has initialized.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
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
#include "sdks/attribution/attribution.h"
#include "sdks/engine_analytics/engine_analytics.h"
#include "sdks/outside_analytics/outside_analytics.h"
#include "sdks/recorder/sdk_recorder.h"
#include "sdks/social/social.h"
#include "services/analytics/vtx_analytics_controller.h"
#include "services/analytics/vtx_facebook_controller.h"
#include "services/analytics/vtx_hq_apps_flyer_controller.h"
#include "services/analytics/vtx_hq_idfa_controller.h"
#include "services/hq/vtx_hq_config.h"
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
    vtx::VtxLog::IsDebugModeOn = getenv("DH_TEST_LOG") != nullptr;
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
    vtx::VtxHQAppsFlyerController::Reset();
    vtx::VtxHqIDFAController::Reset();
    vtx::VtxFacebookController::Reset();
    sdk::Attribution::Instance().Reset();
    sdk::Social::Instance().Reset();
    sdk::SdkRecorder::ResetAll();
  }
  // A launch of the game: a new world with the boot scene's two services.
  void Launch() {
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    scope = std::make_unique<engine::World::CurrentScope>(*world);
    world->CreateGameObject("HQ")->AddComponent<vtx::VtxHqController>();
    world->CreateGameObject("Analytics")->AddComponent<VtxAnalyticsController>();
    world->CreateGameObject("Attribution")->AddComponent<vtx::VtxHQAppsFlyerController>();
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

// The attribution answer arrives on the first frame, before HQ's answer, or
// seconds after it: either way the server's attribution table gets it.
class AttributionHqTest : public AnalyticsHqTest, public ::testing::WithParamInterface<float> {};

TEST_P(AttributionHqTest, ConversionDataReachesTheServersAttributionTable) {
  const float delay = GetParam();
  sdk::Attribution::Instance().SetConversionAnswer(
      R"({"af_status":"Non-organic","media_source":"summer_promo","campaign":"july","is_first_launch":true,)"
      R"("click_time":"2026-07-01"})",
      delay);
  std::optional<bool> hqInitializedAtAnswer;
  vtx::VtxHQAppsFlyerController::DeeplinkCheckCompleted.Add([&](bool) { hqInitializedAtAnswer = VtxHq::IsInitialized(); });
  Launch();
  ASSERT_TRUE(RunUntil([] { return vtx::VtxHqConfig::IsAttributionUpdated(); }, delay + 5));
  ASSERT_TRUE(hqInitializedAtAnswer.has_value());
  EXPECT_EQ(*hqInitializedAtAnswer, delay > 1) << "the answer came " << (delay > 1 ? "after" : "before") << " HQ's";
  EXPECT_NE(server->Report("installs").find("summer_promo\t1"), std::string::npos) << server->Report("installs");
  EXPECT_EQ(vtx::VtxHqConfig::ConversionData().find("click_time"), std::string::npos);

  ASSERT_TRUE(RunUntil([] { return vtx::VtxHqControllerBase::IsInitialized(); })) << "the start gate opens";
  std::vector<nlohmann::json> firstSessions;
  for (const auto& c : sdk::Attribution::Instance().Calls())
    if (c.Method == "SendEvent" && c.Args["name"] == "FirstSession") firstSessions.push_back(c.Args["values"]);
  // Answered first, HQ knows the campaign by the time the gate opens; else
  // the install counts as organic until it does.
  const std::string source = delay > 1 ? "Organic" : "summer_promo";
  EXPECT_EQ(firstSessions, (std::vector<nlohmann::json>{{{"Source", source}}}));

  // A later launch: the SDK answers again, nothing is sent twice.
  Quit();
  sdk::Attribution::Instance().SetConversionAnswer(R"({"af_status":"Non-organic","is_first_launch":false})", 0);
  Launch();
  ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }));
  RunUntil([] { return false; }, 1);
  for (const auto& c : sdk::Attribution::Instance().Calls()) EXPECT_NE(c.Args.value("name", ""), "FirstSession");
  EXPECT_NE(server->Report("installs").find("summer_promo\t1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfterHq, AttributionHqTest, ::testing::Values(0.0f, 3.0f));

}  // namespace
