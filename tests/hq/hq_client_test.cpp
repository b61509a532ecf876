// The game's HQ client against the real hq-server on a loopback port, the
// game's side on the manual clock: registration and the start gate, offline
// starts, refused secrets, progress delivered across lost answers and
// restarts, sessions, remote settings and the quick quality tune.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/platform/http_client.h"
#include "engine/platform/http_client_clock.h"
#include "engine/platform/network.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/vtx_log.h"
#include "services/hq/remote_variable.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "services/hq/vtx_hq_live_tune.h"
#include "services/hq/vtx_hq_player_progress.h"
#include "services/hq/vtx_hq_remote_settings.h"
#include "services/hq/vtx_hq_session_reporting.h"
#include "tests/hq/hq_client_environment.h"
#include "tests/hq/hq_test_support.h"

namespace {

using vtx::VtxHq;
using Status = vtx::VtxHq::InitializationStatus;

// The fixture that plays the launches. A test fills one of server, proxy plus server, or scripted,
// calls Launch, and then moves time with Step, Advance or RunUntil, all of which need a world.
// Quit followed by Launch is a restart: the client's statics are gone, while the preferences in
// dir and the server's data stay.
class HqClientTest : public ::testing::Test {
 protected:
  // If the store does not open, the assertion ends SetUp; GoogleTest then skips the test body but
  // still runs TearDown.
  void SetUp() override {
    vtx::VtxLog::IsDebugModeOn = true;
    ASSERT_TRUE(hqtest::EnterClientEnvironment(dir.File("prefs.sqlite")));
    ResetClient();
  }
  // The world goes first, while the preferences are still open and the settings still in place, so
  // whatever its components do on destruction finds the environment they ran in.
  void TearDown() override {
    Quit();
    hqtest::LeaveClientEnvironment();
  }

  static void ResetClient() { hqtest::ResetClientStatics(); }
  // A launch of the game: a new world with the boot component.
  void Launch(const std::string& url) {
    // The address is set before the world exists, so the boot component cannot start with that of
    // an earlier launch.
    engine::Settings::Set("hq_base_url", url);
    // With the manual clock game time moves only through Frame, so a test decides exactly how many
    // seconds have passed between two checks.
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    world->CreateGameObject("HQ")->AddComponent<vtx::VtxHqController>();
  }
  // Destroys the world before the statics are reset, so the components end while the state they
  // share still stands. The preferences are left alone, which is what lets a following Launch act
  // as a restart of the same installation.
  void Quit() {
    world.reset();
    ResetClient();
  }
  // One frame of game time; the answers of the real server take real time,
  // which the frame waits for (bounded), so every run sees the same order.
  void Step(float dt = 1.0f / 60) {
    if (proxy) proxy->Step();
    if (scripted) scripted->Step();
    world->Frame(dt);
    // The wait ends as soon as no request is in flight. Its bound is 4000 rounds with a sleep of
    // 250 microseconds, so a little over a second; after that the frame returns with the request
    // still open and the next one goes on waiting.
    for (int i = 0; i < 4000 && engine::HttpClient::InFlight() > 0; ++i) {
      if (proxy) proxy->Step();
      if (scripted) {
        scripted->Step();
        // A server that stalls will not answer however long the loop runs. Leaving at once hands
        // the request back to the frames, whose manual seconds bring its time-out closer.
        if (scripted->Stalling()) break;  // the client's clock decides
      }
      engine::HttpClient::PollNow();
      // The second look at the count saves the sleep when the poll has just taken the last answer.
      if (engine::HttpClient::InFlight() > 0) usleep(250);
    }
  }
  void Advance(float seconds, float dt = 1.0f / 60) {
    // Adding a half before the cut to an integer rounds to the nearest frame: 10.5 seconds at 1/60
    // are 630 frames, even if the float division lands slightly below 630. A plain cut could lose
    // a frame there.
    for (int frames = static_cast<int>(seconds / dt + 0.5f); frames > 0; --frames) Step(dt);
  }
  bool RunUntil(const std::function<bool()>& done, float seconds = 5) {
    // The condition is tested before each frame, so one that already holds costs no game time. The
    // limit counts frames, 300 for the default five seconds, and the final call tells whether the
    // last of them brought the result.
    for (int frames = static_cast<int>(seconds * 60); frames > 0 && !done(); --frames) Step();
    return done();
  }
  // The gate is not the same as being initialized: it opens after a failed attempt too, with
  // cached or default settings. Tests that need the server's answer check VtxHq::IsInitialized as
  // well.
  static bool GateOpen() { return vtx::VtxHqControllerBase::IsInitialized(); }
  // Asks the server for its own count of the steps, so the tests compare what was stored with what
  // the client believes it sent. Without a server the report is empty.
  std::string ProgressReport() { return server ? server->Report("funnel") : ""; }
  // Plays the first level; the proxy drops the answer to its progress once the server has
  // stored it, and the batch waits for a resend.
  void PlayALevelWhoseAnswerIsLost() {
    server = std::make_unique<hqtest::HqServer>(dir);
    server->Start();
    // The handler returns true to drop an answer. The name of the level is checked first, so the
    // first-launch step's request leaves the counter alone. The first request with L001 sees 0 and
    // loses its answer; the resend sees 1 and passes.
    proxy = std::make_unique<hqtest::DroppingProxy>(server->Port(), [this](const std::string& request) {
      bool level =
          request.find("/updatePlayerProgress") != std::string::npos && request.find("L001") != std::string::npos;
      return level && dropped++ == 0;
    });
    proxy->Pump = [] { engine::HttpClient::PollNow(); };
    Launch(proxy->Url());
    ASSERT_TRUE(RunUntil(GateOpen));
    ASSERT_TRUE(VtxHq::IsInitialized());

    VtxHq::PlayerProgress().StartProgress();  // closes the first-launch step, which is delivered
    Advance(3);
    VtxHq::PlayerProgress().StopProgress(1);
    // Waits for the drop itself and not for a fixed time, so the checks below start from a request
    // that has reached the server and gone unanswered.
    ASSERT_TRUE(RunUntil([&] { return dropped == 1; }, 2));
    // Half a second lets the client notice the loss and is far short of the ten-second retry, so
    // the batch must still be waiting.
    Advance(0.5f);
    ASSERT_TRUE(VtxHq::PlayerProgress().HasBatchInDelivery()) << "no answer: the batch waits for its retry";
    // The batch in delivery is also in the preferences. Without that copy a game closed now would
    // lose the level, or send it again under a new key.
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("hqPlayerProgressSending"));
    EXPECT_NE(ProgressReport().find("L001"), std::string::npos) << "the server had stored it";
  }

  // Declared first and therefore destroyed last, after the server that was given it and the world.
  engine::testing::TempDir dir;
  std::unique_ptr<hqtest::HqServer> server;
  std::unique_ptr<hqtest::DroppingProxy> proxy;
  // The handlers capture locals of the test body by reference, so this server may not be stepped
  // once the body has returned. TearDown steps nothing.
  std::unique_ptr<hqtest::ScriptedHq> scripted;
  int dropped = 0;  // answers the proxy has dropped
  // Declared last, so that even without a Quit it would be destroyed before the servers its
  // requests go to.
  std::unique_ptr<engine::World> world;
};

TEST_F(HqClientTest, FirstLaunchRegistersOpensTheGateAndTakesTheServersSettings) {
  server = std::make_unique<hqtest::HqServer>(dir);
  server->SetJson("set-remote-settings", R"({"digSpeed": 1.0, "coins": 5, "label": "abc"})");
  // A single group with the whole weight leaves the draw no choice, so the group can be asserted.
  // Its digSpeed differs from the remote setting's 1.0 and the default 0.5, which shows which of
  // the three was used.
  server->SetJson("set-ab-tests", R"([{"id": 3, "groups": [{"id": 2, "weight": 100, "settings": {"digSpeed": 1.2}}]}])");
  server->SetJson("set-game-settings", R"({"trackProgress": true, "liveTuneEnabled": false, "minClientVersion": 0.5})");
  server->Start();
  // The capture begins before the launch, so the search for the secret covers the registration's
  // messages too, with debug logging switched on by SetUp.
  engine::LogCapture log;
  Launch(server->Url());
  // The defaults differ from what the server sends, so a variable that was not updated cannot
  // pass: 0.5 against 1.2, 1 against 5, and 7 against the 0 that the text "abc" turns into.
  vtx::RemoteFloat digSpeed("digSpeed", 0.5f);
  vtx::RemoteInt coins("coins", 1);
  vtx::RemoteInt label("label", 7);
  int updateRequired = 0;
  vtx::VtxHqControllerBase::UpdateRequired.Add([&] { ++updateRequired; });

  ASSERT_TRUE(RunUntil(GateOpen));
  EXPECT_TRUE(VtxHq::IsInitialized());
  EXPECT_EQ(VtxHq::Status(), Status::Initialized);
  EXPECT_GT(VtxHq::PlayerId(), 0);
  EXPECT_TRUE(VtxHq::Config()->IsFirstSession);
  EXPECT_EQ(VtxHq::Config()->UserAge(), 0);
  EXPECT_EQ(VtxHq::Config()->AbTestId, 3);
  EXPECT_EQ(VtxHq::Config()->AbTestGroup, 2);
  EXPECT_FLOAT_EQ(digSpeed.Value, 1.2f) << "the A/B group's value wins over the remote settings";
  EXPECT_EQ(coins.Value, 5);
  EXPECT_EQ(label.Value, 0) << "a value that is no number reads as 0";
  EXPECT_TRUE(VtxHq::GameSettings().TrackProgress());
  EXPECT_FALSE(VtxHq::GameSettings().LiveTuneEnabled());
  EXPECT_FLOAT_EQ(VtxHq::GameSettings().MinClientVersion(), 0.5f);
  // Client and server run on the same machine and so share a clock; the seconds allowed are for
  // the time the request takes.
  EXPECT_LT(std::abs(std::chrono::duration_cast<std::chrono::seconds>(VtxHq::ServerClientTimeDiff()).count()), 5);
  Advance(0.1f);
  EXPECT_EQ(updateRequired, 1) << "0.1 is below the server's minimum of 0.5";
  for (const char* key : {"hqDeviceId", "hqIsFirstTime", "hqInitialLaunchTime", "settings"})
    EXPECT_TRUE(engine::PlayerPrefs::HasKey(key)) << key;
  // The answer's settings are in the preferences as well, which is where an offline launch finds
  // them.
  EXPECT_NE(engine::PlayerPrefs::GetString("settings").find("digSpeed"), std::string::npos);
  for (const auto& e : log.Entries()) EXPECT_EQ(e.message.find(hqtest::HqServer::Secret), std::string::npos) << e.message;

  // The next launch is no first session, and registers the same player.
  auto player = VtxHq::PlayerId();
  // The id was copied into a local before this call, because the quit resets the statics it came
  // from.
  Quit();
  Launch(server->Url());
  ASSERT_TRUE(RunUntil(GateOpen));
  EXPECT_FALSE(VtxHq::Config()->IsFirstSession);
  EXPECT_EQ(VtxHq::PlayerId(), player);
}

TEST_F(HqClientTest, OfflineLaunchesOpenTheGateFromDefaultsThenFromTheCacheAndRetryUntilTheServerAnswers) {
  // The port is chosen before anything listens on it, so the game can be launched with the
  // server's final address and the server can come up there later.
  int port = hqtest::FreePort();
  server = std::make_unique<hqtest::HqServer>(dir, port);
  server->SetJson("set-remote-settings", R"({"coins": 9})");

  // First launch, nothing listening: the defaults.
  Launch(server->Url());
  vtx::RemoteInt coins("coins", 1);
  ASSERT_TRUE(RunUntil(GateOpen));
  EXPECT_FALSE(VtxHq::IsInitialized());
  EXPECT_EQ(VtxHq::Status(), Status::Failed);
  EXPECT_FALSE(VtxHq::RemoteSettings().IsRemoteSettingsReceived());
  EXPECT_EQ(coins.Value, 1);

  // The server comes up; the next retry, ten seconds after the failure,
  // initializes and the settings arrive.
  server->Start();
  // Stops half a second short of the retry interval to show that nothing is tried early. The next
  // two seconds then reach the retry.
  Advance(9.5f);
  EXPECT_FALSE(VtxHq::IsInitialized()) << "no attempt before the retry interval";
  ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }, 2));
  Advance(0.1f);
  EXPECT_EQ(coins.Value, 9) << "an online answer after an offline start updates the variables";

  // A later offline launch opens the gate from the cached settings.
  server->Stop();
  Quit();
  Launch(server->Url());
  // The default is 1 again and the server is down, so the 9 below can come only from the settings
  // stored by the previous launch.
  vtx::RemoteInt cached("coins", 1);
  ASSERT_TRUE(RunUntil(GateOpen));
  EXPECT_FALSE(VtxHq::IsInitialized());
  EXPECT_TRUE(VtxHq::RemoteSettings().IsRemoteSettingsReceived());
  EXPECT_EQ(cached.Value, 9);
}

TEST_F(HqClientTest, AWrongSecretFailsIsRetriedEveryTenSecondsAndIsNeverLogged) {
  server = std::make_unique<hqtest::HqServer>(dir);
  server->Start();
  const std::string wrong = "wrong-secret-key-42";
  // Replaces the right secret that SetUp stored and must come before Launch, so that the first
  // attempt already uses it. TearDown removes the setting.
  engine::Settings::Set("hq_secret_key", wrong);
  engine::LogCapture log;
  Launch(server->Url());
  std::vector<Status> statuses;
  // Although the handler is added after Launch, the first status it records is Initializing:
  // initialization begins in a frame and not while the component is added.
  VtxHq::StatusChanged.Add([&](Status s) { statuses.push_back(s); });
  ASSERT_TRUE(RunUntil(GateOpen));
  EXPECT_FALSE(VtxHq::IsInitialized());
  // Retries fall at about 10, 20 and 30 seconds, which with the first attempt makes four failures.
  // Stopping at 35 keeps five seconds from the third retry and from the fourth, so small delays do
  // not change the count.
  Advance(35);
  int failures = 0;
  for (const auto& e : log.Entries()) {
    EXPECT_EQ(e.message.find(wrong), std::string::npos) << e.message;
    if (e.message.find("Initialization FAILED!") != std::string::npos) ++failures;
  }
  EXPECT_EQ(failures, 4) << "the first attempt and one retry every ten seconds";
  EXPECT_EQ(statuses.front(), Status::Initializing);
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), Status::RetryingToSolveConnectionProblems), statuses.end());
  EXPECT_EQ(statuses.back(), Status::Failed);
}

// The progress key of each progress request the proxy saw.
std::vector<std::string> ProgressKeys(const std::vector<std::string>& requests) {
  std::vector<std::string> keys;
  for (const auto& r : requests) {
    if (r.find("/updatePlayerProgress") == std::string::npos) continue;
    // The 12 characters skipped are the length of "progressKey=", and the 32 taken are the key. A
    // request without a key adds an empty string, so the number of entries still equals the number
    // of progress requests.
    auto at = r.find("progressKey=");
    keys.push_back(at == std::string::npos ? "" : r.substr(at + 12, 32));
  }
  return keys;
}

// The funnel line of a step played once and won: "<step>\t1\t1\t...".
bool CountedOnce(const std::string& funnel, const std::string& step) {
  // The leading newline ties the match to the start of a line, so a name that merely ends in the
  // step cannot match. A batch counted twice would read 2 in the first number and fail.
  return funnel.find("\n" + step + "\t1\t1\t") != std::string::npos;
}

TEST_F(HqClientTest, ALostProgressAnswerIsResentUnderTheSameKeyAndCountedOnce) {
  // A failed assertion in a helper ends only the helper. The wrapper ends the test too, which
  // would otherwise go on with a proxy or world that may not exist.
  ASSERT_NO_FATAL_FAILURE(PlayALevelWhoseAnswerIsLost());
  Advance(10.5f);  // the retry interval
  EXPECT_FALSE(VtxHq::PlayerProgress().HasBatchInDelivery());
  auto keys = ProgressKeys(proxy->Requests);
  ASSERT_EQ(keys.size(), 3u) << "the first-launch step, the level, the level again";
  // The equal key is what lets the server recognise the second delivery as the one it has already
  // stored.
  EXPECT_EQ(keys[1], keys[2]);
  std::string funnel = ProgressReport();
  EXPECT_TRUE(CountedOnce(funnel, "GameStart")) << funnel;
  EXPECT_TRUE(CountedOnce(funnel, "L001")) << "stored by the first attempt, not again by the resend\n" << funnel;
}

TEST_F(HqClientTest, ALostProgressAnswerResendsTheSameBatchAfterARestartAndIsCountedOnce) {
  ASSERT_NO_FATAL_FAILURE(PlayALevelWhoseAnswerIsLost());
  // The game is closed before the retry; the next launch resends the batch.
  Quit();
  Launch(proxy->Url());
  ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }));
  // Being initialized is not enough: the stored batch is delivered after that, so the keys are
  // read once nothing is in delivery.
  ASSERT_TRUE(RunUntil([] { return !VtxHq::PlayerProgress().HasBatchInDelivery(); }, 2));
  auto keys = ProgressKeys(proxy->Requests);
  ASSERT_EQ(keys.size(), 3u) << "the first-launch step, the level, the level again";
  EXPECT_EQ(keys[1].size(), 32u);
  EXPECT_NE(keys[0], keys[1]);
  EXPECT_EQ(keys[1], keys[2]) << "a resend carries the key of the first attempt";
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("hqPlayerProgressSending"));
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("hqPlayerProgress"));
  // Winning level 1 moved the player to level 2, and the stored level survived the restart.
  EXPECT_EQ(vtx::VtxHqPlayerProgress::StoredProgressLevel(), 2);
  std::string funnel = ProgressReport();
  EXPECT_TRUE(CountedOnce(funnel, "GameStart")) << funnel;
  EXPECT_TRUE(CountedOnce(funnel, "L001")) << "stored by the first attempt, not again by the resend\n" << funnel;
}

TEST_F(HqClientTest, ProgressRecordedOfflineForAnHourIsDeliveredInOrderOnce) {
  int port = hqtest::FreePort();
  server = std::make_unique<hqtest::HqServer>(dir, port);
  Launch(server->Url());
  ASSERT_TRUE(RunUntil(GateOpen));
  // The counter numbers the attempts, not the levels, because a lost level is played again.
  // StopProgress gets 1 for the odd attempts, which are won, and 0 for the even ones.
  for (int level = 1; level <= 5; ++level) {
    VtxHq::PlayerProgress().StartProgress();
    Advance(2);
    VtxHq::PlayerProgress().StopProgress(level % 2);
  }
  // An hour with nothing listening: every retry fails, nothing is dropped.
  Advance(3600, 0.5f);
  EXPECT_FALSE(VtxHq::IsInitialized());
  ASSERT_EQ(VtxHq::PlayerProgress().Finalized().size(), 6u);  // GameStart1 and five attempts

  // Restarted, and the server is back.
  Quit();
  server->Start();
  Launch(server->Url());
  // The list of finished attempts can be empty while the last batch still waits for its answer, so
  // the report is read only when both are done.
  ASSERT_TRUE(RunUntil([] {
    return VtxHq::IsInitialized() && VtxHq::PlayerProgress().Finalized().empty() &&
           !VtxHq::PlayerProgress().HasBatchInDelivery();
  }));
  // Won, lost, won, lost, won: levels 1, 2, 2, 3, 3.
  std::string funnel = ProgressReport();
  // L002 was lost in the second attempt and won in the third, which gives two plays and one win;
  // the fourth and fifth do the same for L003. A batch delivered twice would raise these numbers.
  for (const char* line : {"GameStart\t1\t1\t", "L001\t1\t1\t", "L002\t2\t1\t", "L003\t2\t1\t"})
    EXPECT_NE(funnel.find(line), std::string::npos) << line << "\n" << funnel;
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("hqPlayerProgress"));
}

TEST_F(HqClientTest, SessionDataGoesEveryThirtySecondsAndOnPauseAndConfirmedKeysAreNotResent) {
  server = std::make_unique<hqtest::HqServer>(dir);
  server->Start();
  Launch(server->Url());
  ASSERT_TRUE(RunUntil(GateOpen));
  ASSERT_TRUE(VtxHq::IsInitialized());
  Advance(1);  // past the first frame, whose pauses are not reported

  // Carries the session past the thirty-second interval. An emptied record and an empty key string
  // together mean that the data was sent and that the server's confirmation was handled.
  Advance(30);
  EXPECT_EQ(vtx::VtxHqSessionReporting::SentSessionData(), "{}") << "delivered";
  EXPECT_EQ(vtx::VtxHqSessionReporting::UpdatedSessionDataKeyString(), "") << "and confirmed";
  EXPECT_EQ(vtx::VtxHqSessionReporting::Duration(), 0);

  Advance(12);
  // Twelve seconds are well short of the next interval, so what is delivered now is sent because
  // of the pause.
  world->SetPaused(true);
  Advance(0.5f);
  EXPECT_EQ(vtx::VtxHqSessionReporting::SentSessionData(), "{}");
  EXPECT_EQ(vtx::VtxHqSessionReporting::UpdatedSessionDataKeyString(), "");
  // day, sessions, average seconds: the interval's and the pause's together.
  std::string sessions = server->Report("sessions");
  // The first line is the header. The scan skips the day and must fill the other two columns,
  // hence the expected result of 2.
  auto row = sessions.substr(sessions.find('\n') + 1);
  int count = 0;
  double average = 0;
  ASSERT_EQ(std::sscanf(row.c_str(), "%*s %d %lf", &count, &average), 2) << sessions;
  // Sessions times average gives back the total seconds, however many sessions they were booked
  // under: 1 + 30 + 12 = 43, with about one second allowed for rounding.
  EXPECT_NEAR(count * average, 43, 1.01) << sessions;

  // A failed delivery keeps its record; the retry sends it without new seconds.
  server->Stop();
  world->SetPaused(false);
  Advance(5);
  world->SetPaused(true);
  // One frame is enough, because Step waits within it for the refused connection to come back as a
  // failure.
  Step();
  auto pending = nlohmann::json::parse(vtx::VtxHqSessionReporting::SentSessionData());
  // A single entry shows that nothing from the confirmed deliveries was carried over into the new
  // record.
  ASSERT_EQ(pending["impressionDataList"].size(), 1u);
  EXPECT_EQ(pending["impressionDataList"][0]["d"], 5);
  server->Start();
  // The world is still paused, so this also shows that the retry interval runs on and the delivery
  // is made during a pause.
  Advance(10.5f);
  EXPECT_EQ(vtx::VtxHqSessionReporting::SentSessionData(), "{}");
  EXPECT_EQ(vtx::VtxHqSessionReporting::UpdatedSessionDataKeyString(), "");
}

TEST_F(HqClientTest, TheQuickTuneAppliesWithoutStoringOrReportingAndOnlyAStoredResultEndsTuning) {
  server = std::make_unique<hqtest::HqServer>(dir);
  server->Start();
  engine::Screen::SetSize(1080, 1920);
  engine::LogCapture firstLog;
  Launch(server->Url());
  std::vector<std::pair<int, int>> resolutions;
  vtx::VtxHqControllerBase::ResolutionChanged.Add([&](int w, int h) { resolutions.emplace_back(w, h); });
  ASSERT_TRUE(RunUntil(GateOpen));
  // 20 frames a second: quality round(20 * 9 / 60 + 1) = 4.
  Advance(3, 1.0f / 20);
  // Exactly one change is expected: the tune settles on a resolution once and does not keep
  // switching during the three seconds.
  ASSERT_EQ(resolutions.size(), 1u);
  EXPECT_EQ(resolutions[0], (std::pair<int, int>{720, 1280})) << "(4 + 8) / 18 of the screen";
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("qualitySetting")) << "one short sample locks no device for good";
  EXPECT_FALSE(VtxHq::LiveTune()->IsTuningCompleted);
  EXPECT_FALSE(firstLog.Contains("PerformanceReport"));
  EXPECT_FALSE(firstLog.Contains("Performance report is sent!"));

  // The next start measures again.
  Quit();
  // The screen gets its full size back before the next launch, so that the tune starts from 1080
  // by 1920 and not from a size the last one chose.
  engine::Screen::SetSize(1080, 1920);
  {
    // The inner block ends this capture before the next launch, whose own log must not contain the
    // start of a measurement.
    engine::LogCapture log;
    Launch(server->Url());
    ASSERT_TRUE(RunUntil(GateOpen));
    Advance(0.5f);
    EXPECT_TRUE(log.Contains("QuickTune is started"));
    EXPECT_FALSE(log.Contains("Local Config will be applied"));
  }

  // A stored result (a finished search) is applied without measuring.
  Quit();
  // Written between the quit and the launch, so the new process finds it at its start like a
  // result of an earlier run.
  engine::PlayerPrefs::SetInt("qualitySetting", 4);
  engine::Screen::SetSize(1080, 1920);
  engine::LogCapture log;
  Launch(server->Url());
  resolutions.clear();
  // The restart dropped the handler added before it. Were both still in place, one change would be
  // recorded twice and the size below would be 2.
  vtx::VtxHqControllerBase::ResolutionChanged.Add([&](int w, int h) { resolutions.emplace_back(w, h); });
  ASSERT_TRUE(RunUntil(GateOpen));
  Advance(0.5f);
  EXPECT_TRUE(log.Contains("Local Config will be applied. QualitySetting: 4"));
  EXPECT_FALSE(log.Contains("QuickTune is started"));
  ASSERT_EQ(resolutions.size(), 1u);
  EXPECT_EQ(resolutions[0], (std::pair<int, int>{720, 1280}));
}

// The two settings fields are JSON texts inside strings, hence the escaped quotes. The 3 coins
// differ from the cached 8 and the default 1 used by the tests, so a value shows its source.
const char* kGoodInit =
    R"({"ServerReturnCode":0,"playerId":77,"gameSettings":"{\"trackProgress\":true}","settings":"{\"coins\":3}"})";

TEST_F(HqClientTest, BadInitializationAnswersTakeTheFailurePathAndOpenTheGateFromTheCacheOnly) {
  using hqtest::ScriptedHq;
  // Several cases carry an otherwise good answer, so that one property alone can cause the
  // refusal. The oversized one puts 1100 KiB of spaces, which JSON allows, before kGoodInit: a
  // client that read it whole would accept it.
  struct Case {
    const char* name;
    std::string answer;
  } cases[] = {
      {"not JSON", ScriptedHq::Answer(200, "<html>hello</html>")},
      {"not an object", ScriptedHq::Answer(200, "[0]")},
      {"player id of the wrong type", ScriptedHq::Answer(200, R"({"ServerReturnCode":0,"playerId":"7","gameSettings":"{}"})")},
      {"game settings of the wrong type",
       ScriptedHq::Answer(200, R"({"ServerReturnCode":0,"playerId":7,"gameSettings":"{\"trackProgress\":\"yes\"}"})")},
      {"no game settings", ScriptedHq::Answer(200, R"({"ServerReturnCode":0,"playerId":7})")},
      {"an unknown code", ScriptedHq::Answer(200, R"({"ServerReturnCode":77,"playerId":7,"gameSettings":"{}"})")},
      {"success code on an error status", ScriptedHq::Answer(500, kGoodInit)},
      {"over a megabyte", ScriptedHq::Answer(200, std::string(1100 * 1024, ' ') + kGoodInit)},
      {"a redirect elsewhere", ScriptedHq::Answer(302, "", "Location: http://192.0.2.7/hq/initialize\r\n")},
      {"a stall", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored anew for each case, so every launch has a cache that neither the answer nor the
    // default could be mistaken for.
    engine::PlayerPrefs::SetString("settings", R"({"coins":8})");
    int answered = 0;
    scripted = std::make_unique<hqtest::ScriptedHq>([&](const std::string&) {
      ++answered;
      return c.answer;
    });
    engine::LogCapture log;
    Launch(scripted->Url());
    vtx::RemoteInt coins("coins", 1);
    // Six seconds instead of the default five leave room for the stall, where the gate opens only
    // after the request has timed out on the manual clock.
    ASSERT_TRUE(RunUntil(GateOpen, 6));
    EXPECT_FALSE(VtxHq::IsInitialized());
    EXPECT_EQ(VtxHq::Status(), Status::Failed);
    EXPECT_EQ(coins.Value, 8) << "the cached settings, not the answer's";
    int failures = 0;
    for (const auto& e : log.Entries())
      if (e.message.find("Initialization FAILED!") != std::string::npos) ++failures;
    EXPECT_EQ(failures, 1) << "logged once per attempt";
    Advance(10.5f);
    EXPECT_EQ(answered, 2) << "retried after ten seconds";
    // The client drops its open requests before the server they go to is destroyed. The stall case
    // still has one at this point.
    Quit();
    scripted.reset();
  }
}

TEST_F(HqClientTest, ABusyServerIsWaitedOutForTheLaterOfItsHintAndTheRetryInterval) {
  // The timeline: attempt 1 fails near 0 s and the hint of 25 s holds the client past the check at
  // 24. Attempt 2 comes near 25 s, before the check at 26. Its hint of 3 s gives way to the
  // interval of 10, so the check at 34 still sees two attempts and the one at 36.5 sees the third.
  int attempts = 0;
  scripted = std::make_unique<hqtest::ScriptedHq>([&](const std::string&) {
    ++attempts;
    if (attempts == 1) return hqtest::ScriptedHq::Answer(429, R"({"ServerReturnCode":5})", "Retry-After: 25\r\n");
    if (attempts == 2) return hqtest::ScriptedHq::Answer(503, R"({"ServerReturnCode":-1})", "Retry-After: 3\r\n");
    return hqtest::ScriptedHq::Answer(200, kGoodInit);
  });
  Launch(scripted->Url());
  ASSERT_TRUE(RunUntil(GateOpen));
  EXPECT_FALSE(VtxHq::IsInitialized()) << "a rate limit is no success";
  Advance(24);
  EXPECT_EQ(attempts, 1) << "the server asked for 25 s";
  Advance(2);
  EXPECT_EQ(attempts, 2);
  Advance(8);
  EXPECT_EQ(attempts, 2) << "a hint shorter than the interval waits the interval";
  Advance(2.5f);
  EXPECT_EQ(attempts, 3);
  EXPECT_TRUE(VtxHq::IsInitialized());
}

TEST_F(HqClientTest, APlayerTokenIsSentWithEveryLaterRequestAndNeverLogged) {
  const std::string token = "tok-5f2c9e81d4a7b3";
  scripted = std::make_unique<hqtest::ScriptedHq>([&](const std::string& request) {
    if (request.find("/initialize") != std::string::npos)
      return hqtest::ScriptedHq::Answer(
          200, R"({"ServerReturnCode":0,"playerId":77,"playerToken":")" + token +
                   R"(","gameSettings":"{\"trackProgress\":true}","settings":"{}"})");
    return hqtest::ScriptedHq::Answer(200, R"({"ServerReturnCode":0})");
  });
  engine::LogCapture log;
  Launch(scripted->Url());
  ASSERT_TRUE(RunUntil(GateOpen));
  ASSERT_TRUE(VtxHq::IsInitialized());
  VtxHq::PlayerProgress().StartProgress();
  // Just over thirty seconds, so that the first session data is sent and the token is checked on
  // that kind of request too.
  Advance(31);
  ASSERT_GE(scripted->Requests.size(), 3u);  // initialize, progress, session data
  // The first request is the initialization, whose answer brings the token, so it cannot carry one
  // yet. The loop therefore starts at 1.
  EXPECT_EQ(scripted->Requests[0].find("playerToken"), std::string::npos);
  for (size_t i = 1; i < scripted->Requests.size(); ++i)
    EXPECT_NE(scripted->Requests[i].find("&playerToken=" + token), std::string::npos) << scripted->Requests[i];
  for (const auto& e : log.Entries()) EXPECT_EQ(e.message.find(token), std::string::npos) << e.message;
  for (const char* key : {"hqDeviceId", "settings", "hqPlayerProgress"})
    EXPECT_EQ(engine::PlayerPrefs::GetString(key).find(token), std::string::npos) << "not stored: " << key;
}

// Frames of `dt` game seconds, as fast as they come, with the network's
// clock on real time: the game clock races ahead of the network's.
class RacingClock {
 public:
  // The destructor puts the network's clock back even when a failed assertion leaves the test
  // early.
  RacingClock() { engine::HttpClientClock::UseRealTime(); }
  ~RacingClock() { engine::HttpClientClock::FollowFrames(); }
  static double RealSeconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  }
};

TEST_F(HqClientTest, TimeOutsAndRetryIntervalsCountRealSecondsWhileTheGameClockRacesAhead) {
  RacingClock racing;
  struct Case {
    const char* name;
    bool firstFails;
  } cases[] = {
      {"a slow first answer is waited for", false},
      {"a failed attempt is retried ten real seconds later, not ten game seconds", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Atomic, so that the handler may count on a thread other than the one that reads the number
    // here.
    std::atomic<int> attempts{0};
    // The answer takes 150 real milliseconds. At about a millisecond a frame some 75 game seconds
    // pass meanwhile, so a time-out counted in game seconds would have expired long before.
    hqtest::SlowHq slow(std::chrono::milliseconds(150), [&](const std::string&) {
      int n = ++attempts;
      if (c.firstFails && n == 1) return hqtest::ScriptedHq::Answer(500, R"({"error":"internal"})");
      return hqtest::ScriptedHq::Answer(200, kGoodInit);
    });
    engine::LogCapture log;
    auto started = std::chrono::steady_clock::now();
    Launch(slow.Url());
    // Half a game second a frame, a frame a real millisecond or so: 150
    // game seconds in well under ten real ones.
    for (int frame = 0; frame < 300; ++frame) {
      // Calls Frame directly and not Step, which would hold the frame until the answer is in and
      // so keep the game clock from racing ahead.
      world->Frame(0.5f);
      engine::HttpClient::PollNow();
      usleep(1000);
    }
    double real = RacingClock::RealSeconds(started);
    // Past ten real seconds a retry would be due and the single attempt expected below would prove
    // nothing, so a slow machine ends the test here with its own message.
    ASSERT_LT(real, 9.0) << "the frames took too long to show the difference";
    EXPECT_FALSE(log.Contains("timed out")) << "150 game seconds passed, but only " << real << " real ones";
    if (c.firstFails) {
      EXPECT_EQ(attempts, 1) << "no retry before ten real seconds";
      EXPECT_FALSE(VtxHq::IsInitialized());
    } else {
      EXPECT_EQ(attempts, 1);
      EXPECT_TRUE(VtxHq::IsInitialized());
    }
    // Ends the client while the slow server still exists; slow is destroyed at the end of this
    // round.
    Quit();
  }
}

// Answers the old client read whole and then choked on: nesting that the
// copy of the answer recursed through to the end of the stack, and server
// clocks that froze the session keys or overflowed. Each is a malformed
// answer: the failure path, the cached settings, a retry ten seconds later.
class MalformedAnswerTest : public HqClientTest {
 protected:
  // Plays one whole launch against a server that gives the same answer each time, then quits and
  // removes the server. It can therefore be called in a loop, with the cached settings written
  // again for each call.
  void ExpectFailurePath(const std::string& body) {
    engine::PlayerPrefs::SetString("settings", R"({"coins":8})");
    int answered = 0;
    scripted = std::make_unique<hqtest::ScriptedHq>([&](const std::string&) {
      ++answered;
      return hqtest::ScriptedHq::Answer(200, body);
    });
    Launch(scripted->Url());
    vtx::RemoteInt coins("coins", 1);
    ASSERT_TRUE(RunUntil(GateOpen, 6));
    EXPECT_FALSE(VtxHq::IsInitialized());
    EXPECT_EQ(VtxHq::Status(), Status::Failed);
    EXPECT_EQ(coins.Value, 8) << "the cached settings, not the answer's";
    Advance(10.5f);
    EXPECT_EQ(answered, 2) << "retried after ten seconds";
    Quit();
    scripted.reset();
  }
};

// The fields are put in before the closing brace and must bring their own leading comma:
// ,"serverTime":0 ends the answer in ,"serverTime":0}. With nothing added the text equals
// kGoodInit, so a refusal is due to the added fields.
std::string InitAnswerWith(const std::string& fields) {
  return R"({"ServerReturnCode":0,"playerId":77,"gameSettings":"{\"trackProgress\":true}","settings":"{\"coins\":3}")" +
         fields + "}";
}

TEST_F(MalformedAnswerTest, AnAnswerNestedTooDeepTakesTheFailurePath) {
  // The array is 150,000 levels deep but only 300,000 bytes long, so a client cannot refuse it for
  // its size.
  const std::string deep = std::string(150'000, '[') + std::string(150'000, ']');
  // In the second case the brackets lie inside a string, so the outer answer is flat. The depth
  // appears only when the game settings are parsed as a document of their own.
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"a deep array beside the fields", InitAnswerWith(R"(,"extra":)" + deep)},
      {"a deep array inside the game settings",
       R"({"ServerReturnCode":0,"playerId":77,"gameSettings":"{\"x\":)" + deep + R"(}","settings":"{}"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.body.size(), engine::HttpClient::MaxResponseBytes);
    ExpectFailurePath(c.body);
  }
}

TEST_F(MalformedAnswerTest, AServerTimeOutsideTheSaneYearsTakesTheFailurePath) {
  // The times are milliseconds. The list holds zero, a negative time, the largest signed and
  // unsigned 64-bit numbers and the first moment of 2100. The values 1.7e12 and the quoted one
  // equal the time accepted below and differ from it in type alone.
  for (const char* time : {"0", "-5", "922337203685478", "9223372036854775807", "18446744073709551615",
                           "1.7e12", "\"1700000000000\"", "4102444800000"}) {
    SCOPED_TRACE(time);
    ExpectFailurePath(InitAnswerWith(std::string(R"(,"serverTime":)") + time));
  }
  // A clock inside them is taken.
  scripted = std::make_unique<hqtest::ScriptedHq>(
      [](const std::string&) { return hqtest::ScriptedHq::Answer(200, InitAnswerWith(R"(,"serverTime":1700000000000)")); });
  Launch(scripted->Url());
  ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }));
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  // The difference is the client's clock minus the server's, in seconds: now less 1,700,000,000.
  // The sign matters, since the opposite order would give the same size below zero.
  EXPECT_NEAR(std::chrono::duration_cast<std::chrono::seconds>(VtxHq::ServerClientTimeDiff()).count(),
              now.count() - 1'700'000'000, 5);
}

TEST_F(HqClientTest, AProgressBatchEndsOnlyOnAnAnswerOfHqWithACodeAndIsResentOnEveryOther) {
  using hqtest::ScriptedHq;
  struct Case {
    const char* name;
    std::string firstAnswer;
    // True when the first answer leaves the batch open. Status and code both count: code 6 ends
    // the batch with status 200 but not with 404.
    bool resent;
  } cases[] = {
      {"a fault of the server", ScriptedHq::Answer(500, R"({"error":"internal"})"), true},
      {"a proxy's page", ScriptedHq::Answer(502, "<html><body>Bad Gateway</body></html>"), true},
      {"an error status with a code", ScriptedHq::Answer(404, R"({"ServerReturnCode":6})"), true},
      {"an answer without a code", ScriptedHq::Answer(200, "{}"), true},
      {"code -1", ScriptedHq::Answer(200, R"({"ServerReturnCode":-1})"), true},
      // HQ's word that the batch is final, taken or refused for good.
      {"taken", ScriptedHq::Answer(200, R"({"ServerReturnCode":0})"), false},
      {"refused", ScriptedHq::Answer(200, R"({"ServerReturnCode":6})"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> keys;
    scripted = std::make_unique<ScriptedHq>([&](const std::string& request) {
      if (request.find("/initialize") != std::string::npos) return ScriptedHq::Answer(200, kGoodInit);
      // Other requests, the first-launch step's progress among them, are accepted at once, so the
      // answer under test goes to the level's batch and to nothing else.
      if (request.find("/updatePlayerProgress") == std::string::npos || request.find("L001") == std::string::npos)
        return ScriptedHq::Answer(200, R"({"ServerReturnCode":0})");
      auto at = request.find("progressKey=");
      keys.push_back(at == std::string::npos ? "" : request.substr(at + 12, 32));
      // The key has already been added, so a size of 1 means the first delivery. A resend is
      // accepted, which lets each case end with nothing in delivery.
      return keys.size() == 1 ? c.firstAnswer : ScriptedHq::Answer(200, R"({"ServerReturnCode":0})");
    });
    Launch(scripted->Url());
    ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }));
    VtxHq::PlayerProgress().StartProgress();
    Advance(2);
    VtxHq::PlayerProgress().StopProgress(1);
    ASSERT_TRUE(RunUntil([&] { return !keys.empty(); }, 2));
    // Long enough for the answer to be handled and far too short for a retry, so the state seen
    // here is the result of the first answer alone.
    Advance(0.5f);
    EXPECT_EQ(VtxHq::PlayerProgress().HasBatchInDelivery(), c.resent);
    EXPECT_EQ(engine::PlayerPrefs::HasKey("hqPlayerProgressSending"), c.resent) << "kept for the next launch";
    Advance(10.5f);
    EXPECT_FALSE(VtxHq::PlayerProgress().HasBatchInDelivery());
    EXPECT_EQ(keys.size(), c.resent ? 2u : 1u);
    // The guard keeps a missing resend a plain failure of the count above instead of a read past
    // the end of the keys.
    if (c.resent && keys.size() == 2) {
      EXPECT_EQ(keys[0], keys[1]) << "the same batch under its key";
    }
    Quit();
    scripted.reset();
    // Without this the next case would start on level 2, where the stored progress left off. Its
    // requests would not contain L001 and the handler would never give the answer under test.
    engine::PlayerPrefs::DeleteAll();
  }
}

TEST_F(HqClientTest, TheLastLevelsProgressIsDeliveredWhenTheGameQuits) {
  server = std::make_unique<hqtest::HqServer>(dir);
  server->Start();
  Launch(server->Url());
  ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }));
  for (int level = 1; level <= 5; ++level) {
    VtxHq::PlayerProgress().StartProgress();
    Advance(2);
    VtxHq::PlayerProgress().StopProgress(1);
  }
  // The run ends in the frame of the last level's end, its report unanswered.
  ASSERT_TRUE(VtxHq::PlayerProgress().HasBatchInDelivery() || !VtxHq::PlayerProgress().Finalized().empty());
  auto started = std::chrono::steady_clock::now();
  // This is the game's own quit and not the fixture's Quit: the world and the statics remain, so
  // the progress can be examined afterwards. No frame runs between the last StopProgress and here,
  // so what is still open must be delivered inside this call.
  world->Quit();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 1.5)
      << "the quit waits a second at most";
  EXPECT_FALSE(VtxHq::PlayerProgress().HasBatchInDelivery());
  EXPECT_TRUE(VtxHq::PlayerProgress().Finalized().empty());
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("hqPlayerProgressSending"));
  std::string funnel = ProgressReport();
  for (const char* step : {"GameStart", "L001", "L002", "L003", "L004", "L005"})
    EXPECT_TRUE(CountedOnce(funnel, step)) << step << "\n" << funnel;
}

TEST_F(HqClientTest, AQuitWithHqOutOfReachWaitsASecondAtMostAndKeepsTheProgress) {
  server = std::make_unique<hqtest::HqServer>(dir);
  server->Start();
  Launch(server->Url());
  ASSERT_TRUE(RunUntil([] { return VtxHq::IsInitialized(); }));
  VtxHq::PlayerProgress().StartProgress();
  Advance(2);
  // The server stops before the level ends, so its report has nowhere to go, while the client
  // still counts as initialized and tries to deliver it.
  server->Stop();
  VtxHq::PlayerProgress().StopProgress(1);
  auto started = std::chrono::steady_clock::now();
  world->Quit();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 1.5);
  // Either key will do: the level may already have been put into a batch or may still be among the
  // finished attempts, and a later launch reads both.
  EXPECT_TRUE(engine::PlayerPrefs::HasKey("hqPlayerProgressSending") || engine::PlayerPrefs::HasKey("hqPlayerProgress"))
      << "kept for the next launch";
}

}  // namespace
