// The attribution, consent and social controllers with the SDK stand-ins on
// the manual clock: the SDKs answer a few frames after they were asked.
#include "services/analytics/vtx_hq_apps_flyer_controller.h"

#include <optional>

#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "engine/platform/system_info.h"
#include "engine/platform/test_temp_dir.h"
#include "framework/runtime/test_context.h"
#include "sdks/attribution/attribution.h"
#include "sdks/recorder/sdk_recorder.h"
#include "sdks/social/social.h"
#include "services/analytics/vtx_facebook_controller.h"
#include "services/analytics/vtx_hq_idfa_controller.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_config.h"
#include "services/hq/vtx_hq_controller_base.h"

namespace {

using vtx::VtxHQAppsFlyerController;

// Tests run on a manual clock, so an SDK answer arrives only when a test advances the world far
// enough. The SDK fakes, the event and the settings are process-wide, and whatever a test leaves
// in them would reach the next one.
class AttributionTest : public ::testing::Test {
 protected:
  AttributionTest() {
    engine::Debug::SetConsoleOutput(false);
    vtx::VtxLog::IsDebugModeOn = true;
    engine::PlayerPrefs::Open(dir.File("prefs.sqlite"));
    // Records the flag of each completed check in order, so a test can tell from the length
    // whether the event was raised once, twice or not at all.
    VtxHQAppsFlyerController::DeeplinkCheckCompleted.Add([this](bool hasStatus) { deeplinkChecks.push_back(hasStatus); });
  }
  ~AttributionTest() override {
    // The scope was built from the world and has to go before it. The preferences are closed
    // further down while the temporary directory still exists, since members are destroyed only
    // after this body.
    scope.reset();
    world.reset();
    vtx::testing::ResetFramework();
    VtxHQAppsFlyerController::SetInstance(nullptr);
    sdk::Attribution::Instance().Reset();
    sdk::Social::Instance().Reset();
    sdk::SdkRecorder::ResetAll();
    // The social test sets the time scale to 0 through ShowGame; this keeps a failure there from
    // freezing later tests.
    engine::Time::SetTimeScale(1);
    engine::PlayerPrefs::Close();
    vtx::VtxLog::IsDebugModeOn = false;
    engine::Debug::SetConsoleOutput(true);
  }
  // Runs one frame after adding the component, so the SDK's startup calls are already recorded
  // when the caller looks. That frame also uses 1/60 s of any delayed answer.
  VtxHQAppsFlyerController* Start() {
    auto* controller = world->CreateGameObject("Attribution")->AddComponent<VtxHQAppsFlyerController>();
    world->Frame(1.0f / 60);
    return controller;
  }
  static std::vector<std::string> AttributionMethods() { return sdk::Attribution::Instance().Methods(); }

  engine::testing::TempDir dir;
  std::unique_ptr<engine::World> world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
  // Declared after the world because it is initialized from it; swapping the two members would
  // dereference a pointer that is not yet built.
  std::optional<engine::World::CurrentScope> scope{std::in_place, *world};
  std::vector<bool> deeplinkChecks;
};

// Two startups are compared. The first runs with the identifier overridden and no key set, and
// still reaches StartSdk; the second has a key and adds SetCollectAndroidId and InitSdk before it.
TEST_F(AttributionTest, StartingSetsUpTheSdkAndStartsItEvenWithoutAnApplicationId) {
  engine::SystemInfo::Overrides noApplicationId;
  noApplicationId.applicationIdentifier = "";
  engine::SystemInfo::SetOverrides(noApplicationId);
  engine::LogCapture log;
  Start();
  EXPECT_EQ(AttributionMethods(), (std::vector<std::string>{"SetIsDebug", "SetCustomerUserId", "StartSdk"}));
  EXPECT_TRUE(log.Contains("Appsflyer cannot be initialized since AndroidId cannot be found in the project."));
  engine::SystemInfo::ResetOverrides();
  // The singleton has to be released as well as destroyed, so that the second startup registers a
  // fresh controller.
  engine::Object::DestroyImmediate(VtxHQAppsFlyerController::Instance()->GetGameObject());
  VtxHQAppsFlyerController::SetInstance(nullptr);

  // Empties the recorded calls; otherwise the second list would begin with the three calls of the
  // first startup.
  sdk::Attribution::Instance().Reset();
  engine::Settings::Set("attribution_dev_key", "Qz4OnMfLsY6hHaAy8HpRrm");
  Start();
  // Removed here because the fixture's destructor does not touch the settings.
  engine::Settings::Unset("attribution_dev_key");
  EXPECT_EQ(AttributionMethods(), (std::vector<std::string>{"SetIsDebug", "SetCustomerUserId", "SetCollectAndroidId",
                                                            "InitSdk", "StartSdk"}));
  // Index 3 is InitSdk in the list just checked. Its record holds only whether a key was given,
  // and the loop below searches the arguments of each recorded call for the key text.
  EXPECT_EQ(sdk::Attribution::Instance().Calls()[3].Args["devKeySet"], true);
  for (const auto& call : sdk::SdkRecorder::AllCalls())
    EXPECT_EQ(call.Args.dump().find("Qz4OnMfLsY6hHaAy8HpRrm"), std::string::npos) << "the key is a secret";
}

// Two decisions are checked apart. Storing needs is_first_launch to be the boolean true, while the
// event's flag says whether af_status was present as text, not whether a campaign was found:
// "Organic" and "Non-organic" both give true.
TEST_F(AttributionTest, ConversionDataIsStoredOnTheFirstLaunchWithoutTheExcludedKeysAndDecidesTheCampaign) {
  struct Case {
    const char* answer;
    // The exact text is compared, key order included. In the first case is_first_launch,
    // click_time and af_message are dropped and the SDK's own id is appended; in the second the
    // data already has an appsFlyerId, so "own" stays.
    const char* stored;  // "" when nothing is stored
    // An empty list means the event was never raised, which is expected for data that is not a
    // JSON object.
    std::vector<bool> checks;
    const char* logLine;
  };
  const Case cases[] = {
      {R"({"af_status":"Organic","is_first_launch":true,"click_time":"t","af_message":"m","campaign":"c"})",
       R"({"af_status":"Organic","campaign":"c","appsFlyerId":"1700000000000-1234567"})", {true},
       "Valid deeplink could NOT be found!"},
      {R"({"media_source":"summer","is_first_launch":true,"appsFlyerId":"own"})",
       R"({"media_source":"summer","appsFlyerId":"own"})", {false}, "Valid Deeplink is FOUND!"},
      {R"({"af_status":"Non-organic","is_first_launch":false})", "", {true}, "Valid Deeplink is FOUND!"},
      // Values of unexpected types: no first launch, no status.
      {R"({"af_status":5,"is_first_launch":"yes"})", "", {false}, "\"af_status\" is not a text"},
      // Not an object: ignored whole.
      {R"(not json)", "", {}, "Conversion data is not a JSON object"},
      {R"([1,2])", "", {}, "Conversion data is not a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Without this, data stored by an earlier case would still be there for the cases that expect
    // nothing.
    engine::PlayerPrefs::DeleteAll();
    deeplinkChecks.clear();
    sdk::Attribution::Instance().Reset();
    // The answer is due after 0.5 s: later than the single frame in Start, so the check is still
    // open there, and well within the 1 s run below.
    sdk::Attribution::Instance().SetConversionAnswer(c.answer, 0.5f);
    auto* controller = Start();
    engine::LogCapture log;
    EXPECT_FALSE(controller->IsDeeplinkCheckCompleted());
    world->RunFor(1);
    EXPECT_EQ(vtx::VtxHqConfig::ConversionData(), c.stored);
    EXPECT_EQ(deeplinkChecks, c.checks);
    EXPECT_TRUE(log.Contains(c.logLine));
    engine::Object::DestroyImmediate(controller->GetGameObject());
    VtxHQAppsFlyerController::SetInstance(nullptr);
  }
}

// Calls the handler directly, so no clock is involved. The second identical answer must not raise
// the event again, and the third, not being a first launch, must leave the stored text as it was.
TEST_F(AttributionTest, AnAnswerTwiceDecidesOnceAndALaterLaunchKeepsTheStoredData) {
  auto* controller = Start();
  controller->OnConversionDataSuccess(R"({"af_status":"Organic","is_first_launch":true})");
  controller->OnConversionDataSuccess(R"({"af_status":"Organic","is_first_launch":true})");
  EXPECT_EQ(deeplinkChecks, (std::vector<bool>{true}));
  std::string stored = vtx::VtxHqConfig::ConversionData();
  controller->OnConversionDataSuccess(R"({"af_status":"Non-organic","is_first_launch":false,"x":"y"})");
  EXPECT_EQ(vtx::VtxHqConfig::ConversionData(), stored);
}

// The answer is due at 1 s, but the controller is destroyed after one frame. Running 2 s passes
// the due time, so a callback still holding the controller would show up here.
TEST_F(AttributionTest, AnAnswerAfterTheControllerWasDestroyedReachesNobody) {
  sdk::Attribution::Instance().SetConversionAnswer(R"({"af_status":"Organic","is_first_launch":true})", 1);
  auto* controller = Start();
  engine::Object::DestroyImmediate(controller->GetGameObject());
  VtxHQAppsFlyerController::SetInstance(nullptr);
  world->RunFor(2);
  EXPECT_TRUE(deeplinkChecks.empty());
  EXPECT_TRUE(vtx::VtxHqConfig::ConversionData().empty());
}

// The level is carried by the event name alone, 7 giving "level_reached_7", and the values stay
// empty.
TEST_F(AttributionTest, TheLevelReachedEventNamesTheLevel) {
  auto* controller = Start();
  controller->SendLevelReachedEvent(7);
  const auto& last = sdk::Attribution::Instance().Calls().back();
  EXPECT_EQ(last.Method, "SendEvent");
  EXPECT_EQ(last.Args["name"], "level_reached_7");
  EXPECT_TRUE(last.Args["values"].empty());
}

// No platform is simulated, so TryToInitiateAuthorization runs the callback before it returns, and
// the explicit ExecuteCallback afterwards finds none left.
TEST_F(AttributionTest, ConsentOnThisPlatformIsNeverNeededAndCompletesAtOnce) {
  vtx::VtxHqIDFAController::Initialize();
  int callbacks = 0;
  vtx::VtxHqIDFAController::TryToInitiateAuthorization(false, true, [&] { ++callbacks; });
  EXPECT_EQ(callbacks, 1);
  vtx::VtxHqIDFAController::ExecuteCallback();
  EXPECT_EQ(callbacks, 1) << "a callback runs once";
  EXPECT_EQ(vtx::VtxHqIDFAController::AuthorizationStatus(), vtx::IDFAAuthorizationStatus::NotNecessary);

  // The requested flag is stored before the platform check, so it reads true although no prompt
  // was opened.
  vtx::VtxHqIDFAController::RequestAuthorization(true, true);
  EXPECT_TRUE(vtx::VtxHqIDFAController::IDFAAuthorizationRequested());

  std::vector<std::pair<bool, bool>> custom;
  vtx::VtxHqIDFAController::IDFACustomUiAuthorizationInitiated.Add([&](bool a, bool i) { custom.emplace_back(a, i); });
  // The custom UI variable defaults to false, so this goes to RequestAuthorization, which returns
  // early because of the flag set above.
  vtx::VtxHqIDFAController::TriggerRequestAuthorization(true, false);
  EXPECT_TRUE(custom.empty()) << "without the custom UI the platform is asked";
}

// Only Init may be recorded until the answer arrives at 0.5 s; tracking has to be set before
// ActivateApp.
TEST_F(AttributionTest, TheSocialSdkActivatesWithTrackingOnceItsInitializationAnswers) {
  sdk::Social::Instance().SetInitAnswer(true, 0.5f);
  vtx::VtxFacebookController::Initialize();
  EXPECT_EQ(sdk::Social::Instance().Methods(), (std::vector<std::string>{"Init"}));
  world->RunFor(1);
  EXPECT_EQ(sdk::Social::Instance().Methods(),
            (std::vector<std::string>{"Init", "SetAdvertiserTrackingEnabled", "ActivateApp"}));
  EXPECT_EQ(sdk::Social::Instance().Calls()[1].Args["enabled"], true);

  // Hiding the game stops time by setting the scale to 0, and showing it again brings back 1.
  sdk::Social::Instance().ShowGame(false);
  EXPECT_EQ(engine::Time::TimeScale(), 0);
  sdk::Social::Instance().ShowGame(true);
  EXPECT_EQ(engine::Time::TimeScale(), 1);

  vtx::VtxFacebookController::Initialize();  // already up: at once
  EXPECT_EQ(sdk::Social::Instance().Methods().back(), "ActivateApp");
  // The total is reached without advancing the clock, which shows that the repeated call did not
  // wait for another answer.
  EXPECT_EQ(sdk::Social::Instance().Calls().size(), 5u);
}

// Covers two ways to end without activation: an answer of failure, and a successful answer that
// comes after the context was reset. In the second, another Init is recorded but nothing follows
// it.
TEST_F(AttributionTest, AFailedSocialInitializationNeverActivatesAndALateAnswerIsDropped) {
  engine::LogCapture log;
  sdk::Social::Instance().SetInitAnswer(false, 0.5f);
  vtx::VtxFacebookController::Initialize();
  world->RunFor(1);
  EXPECT_TRUE(log.Contains("Failed to Initialize the Facebook SDK"));
  EXPECT_EQ(sdk::Social::Instance().Methods(), (std::vector<std::string>{"Init"}));

  sdk::Social::Instance().SetInitAnswer(true, 0.5f);
  vtx::VtxFacebookController::Initialize();
  vtx::Context::Current().Reset();  // the starter went away before the answer
  world->RunFor(1);
  EXPECT_EQ(sdk::Social::Instance().Methods(), (std::vector<std::string>{"Init", "Init"}));
}

}  // namespace
