// The analytics dispatcher and the SDK stand-ins against the real hq-server
// on a loopback port, the game's side on the manual clock: the "first"
// events of an install, and events held until HQ has initialized.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/platform/http_client.h"
#include "engine/platform/network.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/test_context.h"
#include "framework/runtime/vtx_log.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_components.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/navigation_components.h"
#include "game/screens/common_screens_test_support.h"
#include "game/screens/common_ui_starter.h"
#include "game/screens/idfa_authorization_overlay.h"
#include "game/screens/screens_components.h"
#include "sdks/advertising_id/advertising_id.h"
#include "sdks/attribution/attribution.h"
#include "sdks/tracking_consent/tracking_consent.h"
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
#include "tests/hq/hq_client_environment.h"
#include "tests/hq/hq_test_support.h"

namespace {

using vtx::VtxAnalyticsController;
using vtx::VtxHq;

// Runs one real server and one simulated install per test. Tests drive the game with Launch, then
// Step or RunUntil, then Quit. The preference file and the server outlive Quit, so a second Launch
// in the same test is a restart of the same install.
class AnalyticsHqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable's presence alone turns the debug log on, even when its value is empty.
    vtx::VtxLog::IsDebugModeOn = getenv("DH_TEST_LOG") != nullptr;
    ASSERT_TRUE(hqtest::EnterClientEnvironment(dir.File("prefs.sqlite")));
    server = std::make_unique<hqtest::HqServer>(dir);
    server->Start();
    engine::Settings::Set("hq_base_url", server->Url());
    ResetClient();
  }
  void TearDown() override {
    // The world has to end before the client environment it runs in is taken down. The server is a
    // member and goes only after this method.
    Quit();
    hqtest::LeaveClientEnvironment();
  }

  // Stands in for the end of the process: the client's statics and the SDKs' recorded calls are
  // cleared, while stored data stays. What a test wants to know of a session's calls it must read
  // before Quit.
  static void ResetClient() {
    hqtest::ResetClientStatics();
    sdk::OutsideAnalytics::Instance().Reset();
    sdk::EngineAnalytics::Instance().Reset();
    sdk::Attribution::Instance().Reset();
    sdk::Social::Instance().Reset();
    sdk::SdkRecorder::ResetAll();
  }
  // A launch of the game: a new world with the boot scene's two services.
  void Launch() {
    // On the manual clock, game time moves only when Frame is called, so delays of several seconds
    // cost no real waiting.
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    scope = std::make_unique<engine::World::CurrentScope>(*world);
    world->CreateGameObject("HQ")->AddComponent<vtx::VtxHqController>();
    world->CreateGameObject("Analytics")->AddComponent<VtxAnalyticsController>();
    world->CreateGameObject("Attribution")->AddComponent<vtx::VtxHQAppsFlyerController>();
  }
  void Quit() {
    // The scope refers to the world, so it is released before the world is destroyed.
    scope.reset();
    world.reset();
    ResetClient();
  }
  // One frame; the real server's answers take real time, which the frame
  // waits for (bounded), so every run sees the same order.
  void Step() {
    world->Frame(1.0f / 60);
    // At most 4000 rounds with pauses of 250 microseconds, so about a second of real time. After
    // that the frame returns even if a request is still open, and the next frame continues the
    // wait.
    for (int i = 0; i < 4000 && engine::HttpClient::InFlight() > 0; ++i) {
      engine::HttpClient::PollNow();
      if (engine::HttpClient::InFlight() > 0) usleep(250);
    }
  }
  // The limit counts game time: 5 seconds are 300 frames. The condition is checked before the
  // first frame and once more after the last, so one that already holds costs no frame. A
  // condition that is never true simply lets the given time pass.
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
  // Takes every recorded call, without the filter by method that DesignEvents has, so comparing
  // the whole list also catches calls nobody expected.
  static std::vector<std::string> EngineEvents() {
    std::vector<std::string> names;
    for (const auto& c : sdk::EngineAnalytics::Instance().Calls()) names.push_back(c.Args["name"]);
    return names;
  }

  // Members are destroyed in reverse order, so the directory outlasts the server and the world
  // declared after it.
  engine::testing::TempDir dir;
  std::unique_ptr<hqtest::HqServer> server;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::World::CurrentScope> scope;
};

// The outside SDK must get nothing until HQ has answered, then its user id, its initialization and
// the held events, in that order. The second half checks that a restart repeats none of the first
// events.
TEST_F(AnalyticsHqTest, AFreshInstallReportsEachFirstEventOnceAlsoAcrossARestart) {
  Launch();
  VtxAnalyticsController::Report("Early1");
  VtxAnalyticsController::Report("Early2", std::nullopt, nlohmann::ordered_json{{"k", 1}});
  EXPECT_TRUE(DesignEvents().empty());
  ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }));
  // HQ can become initialized in the middle of a frame; one more frame lets the work that depends
  // on it finish.
  Step();

  const auto& calls = sdk::OutsideAnalytics::Instance().Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].Method, "SetCustomId");
  EXPECT_EQ(calls[0].Args["id"], std::to_string(VtxHq::PlayerId())) << "the SDK's user is HQ's player";
  EXPECT_EQ(calls[1].Method, "Initialize");
  // The outside SDK gets the parameters folded into the event id, so Early2 with k = 1 arrives as
  // Early2:k_1. The engine service, checked further down, gets the plain name Early2.
  EXPECT_EQ(DesignEvents(), (std::vector<std::string>{"Early1", "Early2:k_1", "FirstOpen"}))
      << "held events go in the order they were reported";

  VtxAnalyticsController::ReportFirstLevelCompleted();  // the first game-over
  // The repeated call must add nothing: the list below holds FirstLevelCompleted once.
  VtxAnalyticsController::ReportFirstLevelCompleted();
  EXPECT_EQ(EngineEvents(), (std::vector<std::string>{"Early1", "Early2", "FirstOpen", "FirstLevelCompleted"}));

  // The recorders are emptied here, so the empty lists expected below speak for the second session
  // alone.
  Quit();
  Launch();
  ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }));
  Step();
  VtxAnalyticsController::ReportFirstLevelCompleted();
  EXPECT_TRUE(DesignEvents().empty()) << "a later session is no first open";
  EXPECT_TRUE(EngineEvents().empty());
}

// Without HQ the outside SDK is not even initialized, which the empty call list shows, while the
// engine service gets its event without waiting for HQ.
TEST_F(AnalyticsHqTest, OfflineTheOutsideSdkGetsNothingAndTheEngineServiceEverything) {
  engine::Settings::Set("hq_base_url", "http://127.0.0.1:1/hq");
  Launch();
  VtxAnalyticsController::Report("Offline");
  // Lets 60 frames pass; the result is ignored because the condition is never true.
  RunUntil([] { return false; }, 1);
  EXPECT_FALSE(VtxHq::IsInitialized());
  EXPECT_TRUE(sdk::OutsideAnalytics::Instance().Calls().empty());
  EXPECT_EQ(EngineEvents(), (std::vector<std::string>{"Offline"}));
}

// The attribution answer arrives on the first frame, before HQ's answer, or
// seconds after it: either way the server's attribution table gets it.
class AttributionHqTest : public AnalyticsHqTest, public ::testing::WithParamInterface<float> {};

// The same answer has to end up in the server's table whether it comes before or after HQ is
// initialized. Only the source given with the FirstSession event differs between the two cases.
TEST_P(AttributionHqTest, ConversionDataReachesTheServersAttributionTable) {
  const float delay = GetParam();
  sdk::Attribution::Instance().SetConversionAnswer(
      R"({"af_status":"Non-organic","media_source":"summer_promo","campaign":"july","is_first_launch":true,)"
      R"("click_time":"2026-07-01"})",
      delay);
  // Stays empty until the answer comes, so an answer that never came is told apart from one that
  // came before HQ was initialized.
  std::optional<bool> hqInitializedAtAnswer;
  vtx::VtxHQAppsFlyerController::DeeplinkCheckCompleted.Add([&](bool) { hqInitializedAtAnswer = VtxHq::IsInitialized(); });
  Launch();
  // The limit grows with the delay: an answer after 3 seconds gets 8 seconds in all.
  ASSERT_TRUE(RunUntil([] { return vtx::VtxHqConfig::IsAttributionUpdated(); }, delay + 5));
  ASSERT_TRUE(hqInitializedAtAnswer.has_value());
  EXPECT_EQ(*hqInitializedAtAnswer, delay > 1) << "the answer came " << (delay > 1 ? "after" : "before") << " HQ's";
  // The row sought is the answer's media_source, a tab and a 1.
  EXPECT_NE(server->Report("installs").find("summer_promo\t1"), std::string::npos) << server->Report("installs");
  // The answer's click_time must not be in the conversion data that the client keeps.
  EXPECT_EQ(vtx::VtxHqConfig::ConversionData().find("click_time"), std::string::npos);

  ASSERT_TRUE(RunUntil([] { return vtx::VtxHqControllerBase::IsInitialized(); })) << "the start gate opens";
  std::vector<nlohmann::json> firstSessions;
  for (const auto& c : sdk::Attribution::Instance().Calls())
    if (c.Method == "SendEvent" && c.Args["name"] == "FirstSession") firstSessions.push_back(c.Args["values"]);
  // Answered first, HQ knows the campaign by the time the gate opens; else
  // the install counts as organic until it does.
  const std::string source = delay > 1 ? "Organic" : "summer_promo";
  // Comparing the whole list checks the number of events as well as the value: exactly one
  // FirstSession, with one source.
  EXPECT_EQ(firstSessions, (std::vector<nlohmann::json>{{{"Source", source}}}));

  // A later launch: the SDK answers again, nothing is sent twice.
  Quit();
  // This answer names no source, so the summer_promo row checked at the end can only come from the
  // first launch.
  sdk::Attribution::Instance().SetConversionAnswer(R"({"af_status":"Non-organic","is_first_launch":false})", 0);
  Launch();
  ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }));
  RunUntil([] { return false; }, 1);
  // Calls without a name give an empty string here and pass, so the loop needs no filter by
  // method.
  for (const auto& c : sdk::Attribution::Instance().Calls()) EXPECT_NE(c.Args.value("name", ""), "FirstSession");
  EXPECT_NE(server->Report("installs").find("summer_promo\t1"), std::string::npos);
}

// The two delays lie on either side of the one second with which the test tells an early answer
// from a late one.
INSTANTIATE_TEST_SUITE_P(BeforeAndAfterHq, AttributionHqTest, ::testing::Values(0.0f, 3.0f));

// iOS, reached through the platform the desktop simulates: the advertising id
// that HQ's registration waits for, and the consent flow that HQ's boot
// starts, through the game's own overlay, the platform's prompt and the
// reports of the decision.
class IosHqTest : public AnalyticsHqTest {
 protected:
  static constexpr const char* kAdvertisingId = "6D92078A-8246-4BA4-AE5B-76104861E7DC";

  // The base goes first, so that its reset of the client statics cannot undo the platform chosen
  // here. The component types are registered before LaunchWithScreens builds its scene from JSON.
  void SetUp() override {
    AnalyticsHqTest::SetUp();
    VtxHq::SimulatePlatform = vtx::VtxHqConfig::IosPlatformId;
    sdk::AdvertisingId::Instance().Reset();
    sdk::TrackingConsent::Instance().Reset();
    engine::RegisterUiComponents();
    VertexNavigation::RegisterNavigationComponents();
    game::RegisterScreensComponents();
    engine::Screen::SetSize(540, 1170);
  }
  void TearDown() override {
    // The base ends the world while the platform is still iOS; only then is the platform set back
    // for later tests.
    AnalyticsHqTest::TearDown();
    vtx::testing::ResetFramework();
    VtxHq::SimulatePlatform = 0;
    sdk::AdvertisingId::Instance().Reset();
    sdk::TrackingConsent::Instance().Reset();
  }
  // The boot scene's services, and its overlays with the common UI wiring.
  void LaunchWithScreens() {
    Launch();
    screens = engine::Resources::InstantiateJson(game::testing::CommonScreensSceneJson(), "ios_test", nullptr,
                                                 world.get());
    ASSERT_NE(screens, nullptr);
    world->CreateGameObject("CommonUi")->AddComponent<game::CommonUiStarter>();
  }
  // What the server keeps of the player: platform and advertising id.
  std::pair<int, std::string> ServerPlayer() const {
    sqlite3* db = nullptr;
    // This pair is returned when the file cannot be opened or holds no player yet, so a test can
    // poll the method before the registration has arrived.
    std::pair<int, std::string> row{-1, ""};
    // Read-only, so that looking never creates or changes the database of the running server.
    if (sqlite3_open_v2(dir.File("hq.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      // COALESCE turns a missing id into an empty text; a NULL column would give a null pointer,
      // from which no string can be built.
      if (sqlite3_prepare_v2(db, "SELECT platform, COALESCE(advertiser_id, '') FROM players", -1, &st, nullptr) ==
              SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        row = {sqlite3_column_int(st, 0), reinterpret_cast<const char*>(sqlite3_column_text(st, 1))};
      // Finalizing a null statement does nothing, and a handle has to be closed even when opening
      // failed, so both calls run on every path.
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return row;
  }
  static std::vector<nlohmann::json> AttributionEvents(const std::string& name) {
    std::vector<nlohmann::json> values;
    for (const auto& c : sdk::Attribution::Instance().Calls())
      if (c.Method == "SendEvent" && c.Args["name"] == name) values.push_back(c.Args["values"]);
    return values;
  }

  engine::GameObject* screens = nullptr;
};

class AdvertisingIdHqTest : public IosHqTest, public ::testing::WithParamInterface<float> {};

// An id after 0.5 seconds must let HQ initialize before 1.5. One after 8 seconds must not hold HQ
// up that long: it registers without the id once the wait is over, and the id follows later.
TEST_P(AdvertisingIdHqTest, TheRegistrationWaitsAtMostFiveSecondsAndTheIdReachesHqEitherWay) {
  const float delay = GetParam();
  sdk::AdvertisingId::Instance().SetAnswer(kAdvertisingId, true, delay);
  sdk::AdvertisingId::Instance().SetAnswersTwice(true);
  int received = 0;
  auto receivedSubscription = vtx::VtxHqConfig::AdvertisingIdReceived.Subscribe([&] { ++received; });
  Launch();
  std::optional<double> initializedAt;
  // Records the world's own time at the moment of the event, so the limits below are in game time
  // and do not depend on how fast the server answers.
  auto initialized = VtxHq::Initialized.Subscribe(
      [&](const nlohmann::json&, const vtx::VtxHqGameSettings&) { initializedAt = world->TimeState().unscaledTime; });
  ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }, 10));
  ASSERT_TRUE(initializedAt.has_value());
  if (delay < VtxHq::AdvertisingIdWaitSeconds) {
    EXPECT_LT(*initializedAt, delay + 1) << "registered as soon as the id came";
    EXPECT_TRUE(vtx::VtxHqConfig::IsAdvertisingIdUpdated()) << "the id went with the registration";
  } else {
    EXPECT_GE(*initializedAt, VtxHq::AdvertisingIdWaitSeconds) << "HQ waited for the id";
    EXPECT_LT(*initializedAt, delay) << "but not for longer than it may";
    EXPECT_EQ(ServerPlayer(), (std::pair<int, std::string>{1, ""}));
  }
  ASSERT_TRUE(RunUntil([&] { return ServerPlayer().second == kAdvertisingId; }, delay + 5)) << ServerPlayer().second;
  EXPECT_EQ(ServerPlayer().first, 1) << "registered as iOS";
  EXPECT_EQ(received, 1) << "an answer given twice counts once";
  EXPECT_EQ(vtx::VtxHqConfig::AdvertisingId(), kAdvertisingId);
}

INSTANTIATE_TEST_SUITE_P(OnTimeAndLate, AdvertisingIdHqTest, ::testing::Values(0.5f, 8.0f));

// A user who allows tracking in a later session: the advertising id, which is
// not sent outside the first session, goes to HQ once tracking is authorized.
TEST_F(IosHqTest, ALaterAuthorizationSendsTheAdvertisingIdOutsideTheFirstSession) {
  // Keeps the boot from asking for consent, so the status is still undetermined when the test asks
  // for it itself.
  server->SetJson("set-remote-settings", R"({"idfaAuthenticationOnInitialize": false})");
  // This launch only uses up the first session; the id under test comes in the second.
  sdk::AdvertisingId::Instance().SetAnswer("00000000-0000-0000-0000-000000000000", false, 0.1f);
  Launch();
  ASSERT_TRUE(RunUntil([] { return vtx::VtxHqControllerBase::IsInitialized(); }, 10));
  RunUntil([] { return false; }, 1);
  Quit();

  // Too late for the registration, and outside the first session.
  sdk::AdvertisingId::Instance().SetAnswer(kAdvertisingId, true, 8.0f);
  Launch();
  ASSERT_TRUE(RunUntil([] { return vtx::VtxHqControllerBase::IsInitialized(); }, 10));
  // The gate has opened without the id. These five seconds take the clock past the 8 at which it
  // is answered, as the next assertion confirms.
  RunUntil([] { return false; }, 5);
  ASSERT_EQ(vtx::VtxHqConfig::AdvertisingId(), kAdvertisingId);
  ASSERT_FALSE(VtxHq::Config()->IsFirstSession);
  EXPECT_EQ(ServerPlayer().second, "") << "outside the first session the id waits";
  ASSERT_EQ(vtx::VtxHqIDFAController::AuthorizationStatus(), vtx::IDFAAuthorizationStatus::NotDetermined);

  // 3 is the platform answer that the consent test below sees as Authorized.
  sdk::TrackingConsent::Instance().SetAnswer(3, 0.2f);
  vtx::VtxHqIDFAController::TryToInitiateAuthorization(true, false, nullptr);
  ASSERT_TRUE(RunUntil([&] { return ServerPlayer().second == kAdvertisingId; }, 5)) << ServerPlayer().second;
}

TEST_F(IosHqTest, TheBootAsksForConsentThroughTheOverlayAndThePlatformAndReportsTheDecision) {
  server->SetJson("set-remote-settings", R"({"idfaAuthorizationWithCustomUi": true})");
  sdk::TrackingConsent::Instance().SetAnswer(3, 1.0f);
  LaunchWithScreens();
  ASSERT_TRUE(RunUntil([] { return VertexNavigation::Nav::Overlay()->ActiveView() != nullptr; }, 10))
      << "HQ's boot starts the consent flow";
  auto* overlay = dynamic_cast<game::IDFAAuthorizationOverlay*>(VertexNavigation::Nav::Overlay()->ActiveView());
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->CurrentParams()->OpenedAtStart);
  EXPECT_TRUE(overlay->CurrentParams()->IsInitial);
  EXPECT_TRUE(sdk::TrackingConsent::Instance().Calls().empty()) << "the game's word comes first";
  RunUntil([] { return false; }, 0.5f);
  overlay->AllowButton()->Press();
  // The platform answers after one second, so three leave room for the overlay to close.
  ASSERT_TRUE(RunUntil([] { return VertexNavigation::Nav::Overlay()->ActiveView() == nullptr; }, 3))
      << "the platform's answer closes the overlay";
  EXPECT_EQ(vtx::VtxHqIDFAController::AuthorizationStatus(), vtx::IDFAAuthorizationStatus::Authorized);
  Step();

  const std::string ab = std::to_string(VtxHq::Config()->AbTestId);
  const std::string group = std::to_string(VtxHq::Config()->AbTestGroup);
  // The whole list is compared, so the overlay must have reported exactly once. The numbers are
  // expected as text.
  EXPECT_EQ(AttributionEvents("ATTCustomOverlay"),
            (std::vector<nlohmann::json>{{{"AbTestId", ab}, {"AbTestGroup", group}, {"Result", "Allow"},
                                          {"AtStart", "True"}, {"IsInitial", "True"}, {"Count", "1"}}}));
  std::vector<std::string> nativeResults;
  for (const auto& values : AttributionEvents("ATTNativeOverlay")) nativeResults.push_back(values["Result"]);
  // The platform's prompt is reported twice, once when it is requested and once with its answer.
  EXPECT_EQ(nativeResults, (std::vector<std::string>{"Initiated", "Authorized"}));
  EXPECT_EQ(AttributionEvents("ATTNativeOverlay")[0]["AtStart"], "True");
  // The outside SDK gets the same decision as a single id, without the IsInitial and Count values
  // sent to attribution.
  const auto design = DesignEvents();
  EXPECT_NE(std::find(design.begin(), design.end(),
                      "ATTCustomOverlay:AbTestId_" + ab + ":AbTestGroup_" + group + ":Result_Allow:AtStart_True"),
            design.end());
  // The social SDK waited for the answer before it was activated.
  std::vector<std::string> social = sdk::Social::Instance().Methods();
  // Guards the index below: with fewer than two calls, the unsigned size minus 2 would wrap
  // around.
  ASSERT_GE(social.size(), 3u);
  EXPECT_EQ(social[social.size() - 2], "SetAdvertiserTrackingEnabled");
  EXPECT_EQ(sdk::Social::Instance().Calls()[social.size() - 2].Args["enabled"], true);
  EXPECT_EQ(social.back(), "ActivateApp");

  // The next launch: the platform keeps the answer; nobody is asked again.
  Quit();
  LaunchWithScreens();
  ASSERT_TRUE(RunUntil([] { return vtx::VtxHqControllerBase::IsInitialized(); }, 10));
  RunUntil([] { return false; }, 1);
  EXPECT_EQ(VertexNavigation::Nav::Overlay()->ActiveView(), nullptr);
  // The count is still 1 from the first launch, so it survives the restart and this launch has not
  // added to it.
  EXPECT_EQ(game::IDFAAuthorizationOverlay::TotalShowCount(), 1);
  EXPECT_TRUE(sdk::TrackingConsent::Instance().Calls().empty()) << "the platform is asked once per install";
}

}  // namespace
