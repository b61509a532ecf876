// The debug options' A/B actions through the game's real HQ client against
// the real hq-server on a loopback port: the new group reaches the server,
// every stored preference is deleted, the game quits, and the next start
// (a fresh install on the same device) is in the new group.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/debug_ui/debug_options.h"
#include "engine/platform/http_client.h"
#include "engine/platform/network.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/vtx_log.h"
#include "game/debug/dh_debug_options.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_config.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "tests/hq/hq_client_environment.h"
#include "tests/hq/hq_test_support.h"

namespace {

using vtx::VtxHq;

// Reads the first column of the first row. -1 means that the file, the statement or the row was
// not there, and -2 that the column is NULL, so neither passes for a stored 0.
int QueryInt(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  int value = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // Waits up to two seconds for a lock held by another connection, such as the running server's,
    // instead of failing at once.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      value = sqlite3_column_type(st, 0) == SQLITE_NULL ? -2 : sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return value;
}

// Keeps the preference file and the server's database in one temporary directory. A test can
// destroy the world and launch again against the same server, as the next start on the same
// device.
class DebugOptionsHqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vtx::VtxLog::IsDebugModeOn = true;
    ASSERT_TRUE(hqtest::EnterClientEnvironment(prefs));
    // The registry is static, so it is emptied before the game's options are registered for this
    // test.
    engine::DebugOptionsRegistry::Reset();
    game::DhDebugOptions::OnStartup();
    ResetClient();
    server = std::make_unique<hqtest::HqServer>(dir);
    // Group 5 has weight 0, so the draw gives group 2. A player found in group 5 later can only
    // have got there through the override.
    server->SetJson("set-ab-tests", R"([{"id": 3, "groups": [{"id": 2, "weight": 100, "settings": {}},
                                                              {"id": 5, "weight": 0, "settings": {}}]}])");
    server->Start();
  }
  void TearDown() override {
    // The client ends before the server it talks to.
    world.reset();
    ResetClient();
    server.reset();
    engine::DebugOptionsRegistry::Reset();
    hqtest::LeaveClientEnvironment();
  }
  static void ResetClient() { hqtest::ResetClientStatics(); }
  void Launch() {
    engine::Settings::Set("hq_base_url", server->Url());
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    world->CreateGameObject("HQ")->AddComponent<vtx::VtxHqController>();
  }
  // One frame; the server's answers take real time, which the frame waits
  // for (bounded).
  void Step() {
    world->Frame(1.0f / 60);
    for (int i = 0; i < 4000 && engine::HttpClient::InFlight() > 0; ++i) {
      engine::HttpClient::PollNow();
      if (engine::HttpClient::InFlight() > 0) usleep(250);
    }
  }
  bool RunUntil(const std::function<bool()>& done) {
    // 300 frames are five seconds of game time.
    for (int frames = 300; frames > 0 && !done(); --frames) Step();
    return done();
  }
  // The result of Find is dereferenced unchecked, so the name must be that of a registered option.
  static engine::DebugOption Option(const std::string& name) { return *engine::DebugOptionsRegistry::Find(name); }

  engine::testing::TempDir dir;
  // Built from the directory, so it has to be declared after it.
  std::string prefs = dir.File("prefs.sqlite");
  std::unique_ptr<hqtest::HqServer> server;
  std::unique_ptr<engine::World> world;
};

TEST_F(DebugOptionsHqTest, UpdateAbTestSendsTheGroupThenDeletesEverythingAndQuitsAndTheNextStartIsInIt) {
  Launch();
  ASSERT_TRUE(RunUntil([] { return vtx::VtxHqControllerBase::IsInitialized(); }));
  EXPECT_EQ(Option("AbTestId").NumberValue(), 3);
  EXPECT_EQ(Option("AbTestGroup").NumberValue(), 2) << "the server's draw";
  EXPECT_EQ(Option("PlayerId").TextValue(), std::to_string(VtxHq::PlayerId()));
  EXPECT_EQ(Option("ConnectedServer").TextValue(), "HQ : " + server->Url());
  const auto player = VtxHq::PlayerId();

  Option("AbTestGroup").SetNumber(500);
  EXPECT_EQ(VtxHq::Config()->AbTestGroup, 99) << "clamped to the option's range";
  Option("AbTestGroup").SetNumber(5);
  EXPECT_EQ(VtxHq::Config()->AbTestGroup, 5);
  ASSERT_TRUE(engine::PlayerPrefs::HasKey("hqDeviceId"));
  // Only starts the request: the deletion and the quit wait for the server's answer, so a failed
  // request would not lose the stored data before the group is known there.
  Option("UpdateAbTest").Invoke();
  EXPECT_FALSE(world->QuitRequested()) << "nothing happens before HQ has it";
  ASSERT_TRUE(RunUntil([&] { return world->QuitRequested(); }));
  EXPECT_EQ(QueryInt(dir.File("hq.sqlite"), "SELECT ab_override_group FROM players WHERE id = " + std::to_string(player)), 5);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("hqDeviceId")) << "every stored preference is gone";

  // The application quits; the store closes empty.
  world->Quit();
  world.reset();
  ResetClient();
  // The count below reads the file through a connection of its own, so the game's is closed first.
  engine::PlayerPrefs::Close();
  EXPECT_EQ(QueryInt(prefs, "SELECT COUNT(*) FROM prefs"), 0);

  ASSERT_TRUE(engine::PlayerPrefs::Open(prefs));
  // The server was never restarted and still holds the override, while the client starts with no
  // preferences.
  Launch();
  ASSERT_TRUE(RunUntil([] { return vtx::VtxHqControllerBase::IsInitialized(); }));
  EXPECT_TRUE(VtxHq::Config()->IsFirstSession) << "a fresh install";
  EXPECT_EQ(VtxHq::Config()->AbTestGroup, 5) << "in the group the tester chose";

  // Clearing takes the same way back to no test at all.
  Option("ClearAbTest").Invoke();
  ASSERT_TRUE(RunUntil([&] { return world->QuitRequested(); }));
  // Clearing leaves a stored 0, which QueryInt keeps apart from the -2 of a NULL column.
  EXPECT_EQ(QueryInt(dir.File("hq.sqlite"), "SELECT ab_override_group FROM players WHERE id = " +
                                                std::to_string(VtxHq::PlayerId())), 0);
}

}  // namespace
