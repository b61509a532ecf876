// The dispatcher with the two SDK stand-ins; HQ's initialization is its
// Initialized event, raised by the test.
#include "services/analytics/vtx_analytics_controller.h"

#include <optional>

#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "framework/runtime/test_context.h"
#include "sdks/engine_analytics/engine_analytics.h"
#include "sdks/outside_analytics/outside_analytics.h"
#include "sdks/recorder/sdk_recorder.h"
#include "services/analytics/vtx_game_analytics_connector.h"
#include "services/hq/vtx_hq.h"
#include "tests/support/event_test_access.h"

namespace {

using vtx::VtxAnalyticsController;
using Json = nlohmann::ordered_json;

class AnalyticsTest : public ::testing::Test {
 protected:
  AnalyticsTest() {
    engine::Debug::SetConsoleOutput(false);
    vtx::VtxLog::IsDebugModeOn = true;
    engine::PlayerPrefs::Open(dir.File("prefs.sqlite"));
  }
  ~AnalyticsTest() override {
    scope.reset();
    world.reset();
    vtx::testing::ResetFramework();
    sdk::OutsideAnalytics::Instance().Reset();
    sdk::EngineAnalytics::Instance().Reset();
    sdk::SdkRecorder::ResetAll();
    engine::PlayerPrefs::Close();
    vtx::VtxLog::IsDebugModeOn = false;
    engine::Debug::SetConsoleOutput(true);
  }
  VtxAnalyticsController* StartController() {
    auto* go = world->CreateGameObject("Analytics");
    return go->AddComponent<VtxAnalyticsController>();
  }
  static void HqInitialized() { engine::EventTestAccess::Raise(vtx::VtxHq::Initialized, nlohmann::json::object(), vtx::VtxHq::GameSettings()); }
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
  std::unique_ptr<engine::World> world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
  std::optional<engine::World::CurrentScope> scope{std::in_place, *world};
};

TEST_F(AnalyticsTest, EventsReachTheEngineAtOnceAndTheOutsideSdkInOrderOnceHqHasInitialized) {
  StartController();
  VtxAnalyticsController::Report("A");
  VtxAnalyticsController::Report("B", 2.5f, Json{{"k", "v"}});
  EXPECT_EQ(EngineEvents(), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(sdk::OutsideAnalytics::Instance().Calls().empty()) << "the SDK waits for the player id";

  HqInitialized();
  VtxAnalyticsController::Report("C");
  EXPECT_EQ(sdk::OutsideAnalytics::Instance().Methods(),
            (std::vector<std::string>{"SetCustomId", "Initialize", "NewDesignEvent", "NewDesignEvent",
                                      "NewDesignEvent"}));
  EXPECT_EQ(DesignEvents(), (std::vector<std::string>{"A", "B:k_v", "C"}));
  EXPECT_EQ(sdk::EngineAnalytics::Instance().Calls()[1].Args["parameters"], (nlohmann::json{{"k", "v"}}));
}

TEST_F(AnalyticsTest, TheDesignEventTakesTheNameAndAtMostFourParameters) {
  struct Case {
    vtx::AnalyticsParameters parameters;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, "E"},
      {Json::object(), "E"},
      {Json::array({1, 2}), "E"},
      {Json{{"b", "x"}, {"a", nullptr}}, "E:b_x:a_"},
      {Json{{"n", 3}, {"t", true}, {"f", 1.5}}, "E:n_3:t_True:f_1.5"},
      {Json{{"AbTestId", "7"},
            {"AbTestGroup", "2"},
            {"Result", "Accepted"},
            {"AtStart", "True"},
            {"IsInitial", "False"},
            {"Count", "1"}},
       "E:AbTestId_7:AbTestGroup_2:Result_Accepted:AtStart_True"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vtx::VtxGameAnalyticsConnector::HierarchyText("E", c.parameters), c.expected)
        << (c.parameters ? c.parameters->dump() : "none");
  }
}

TEST_F(AnalyticsTest, TheFirstCompletedLevelIsReportedOncePerInstallAcrossRestarts) {
  StartController();
  VtxAnalyticsController::ReportFirstLevelCompleted();
  VtxAnalyticsController::ReportFirstLevelCompleted();
  EXPECT_EQ(EngineEvents(), (std::vector<std::string>{"FirstLevelCompleted"}));

  // A restart: a new world and controller over the same preference store.
  scope.reset();
  world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
  scope.emplace(*world);
  vtx::testing::ResetFramework();
  sdk::EngineAnalytics::Instance().Reset();
  StartController();
  VtxAnalyticsController::ReportFirstLevelCompleted();
  EXPECT_TRUE(EngineEvents().empty());
}

TEST_F(AnalyticsTest, TheOldFirstLevelFlagIsCarriedOver) {
  engine::PlayerPrefs::SetInt(VtxAnalyticsController::OldFirstLevelCompletedKey, 1);
  StartController();
  VtxAnalyticsController::ReportFirstLevelCompleted();
  EXPECT_TRUE(EngineEvents().empty());
  EXPECT_EQ(engine::PlayerPrefs::GetInt(VtxAnalyticsController::FirstLevelCompletedKey), 1);
}

TEST_F(AnalyticsTest, ADisabledEngineServiceNeverListensAndTheOtherConnectorStillDoes) {
  sdk::EngineAnalytics::Instance().SetEnabled(false);
  engine::LogCapture log;
  auto* controller = StartController();
  VtxAnalyticsController::Report("A");
  HqInitialized();
  EXPECT_TRUE(sdk::EngineAnalytics::Instance().Calls().empty());
  EXPECT_FALSE(controller->Connector(vtx::SupportedAnalyticsTools::EngineAnalytics)->IsListening());
  EXPECT_TRUE(log.Contains("ENGINE ANALYTICS IS DISABLED"));
  EXPECT_EQ(DesignEvents(), (std::vector<std::string>{"A"}));
}

TEST_F(AnalyticsTest, HqInitializingAfterTheControllerWasDestroyedSendsNothing) {
  auto* controller = StartController();
  VtxAnalyticsController::Report("A");
  engine::Object::DestroyImmediate(controller->GetGameObject());
  HqInitialized();
  VtxAnalyticsController::Report("B");
  EXPECT_TRUE(sdk::OutsideAnalytics::Instance().Calls().empty());
  EXPECT_EQ(EngineEvents(), (std::vector<std::string>{"A"}));
}

TEST_F(AnalyticsTest, WithoutAControllerAReportReachesNobody) {
  VtxAnalyticsController::Report("A");
  VtxAnalyticsController::ReportFirstLevelCompleted();
  EXPECT_TRUE(sdk::SdkRecorder::AllCalls().empty());
  EXPECT_EQ(engine::PlayerPrefs::GetInt(VtxAnalyticsController::FirstLevelCompletedKey), 1)
      << "the flag is set even when no connector listens";
}

}  // namespace
