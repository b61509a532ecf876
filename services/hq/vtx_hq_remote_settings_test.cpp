// Remote settings read offline from the cache: the getters' conversions and
// the variables' updates.
#include "services/hq/vtx_hq_remote_settings.h"

#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/test_context.h"
#include "services/hq/remote_variable.h"
#include "services/hq/vtx_hq.h"

namespace {

// The tests reach the provider through VtxHq::RemoteSettings() and do not own it, so the
// destructor resets the framework first, while the preference store is still open and `world`
// still exists.
class RemoteSettingsTest : public ::testing::Test {
 protected:
  RemoteSettingsTest() {
    engine::Debug::SetConsoleOutput(false);
    vtx::VtxLog::IsDebugModeOn = true;
    engine::PlayerPrefs::Open(dir.File("prefs.sqlite"));
  }
  ~RemoteSettingsTest() override {
    vtx::testing::ResetFramework();
    engine::PlayerPrefs::Close();
    vtx::VtxLog::IsDebugModeOn = false;
    engine::Debug::SetConsoleOutput(true);
  }
  // An offline start: what VtxHq reports when it cannot reach HQ.
  void StartOffline() {
    auto& provider = static_cast<vtx::VtxHqRemoteSettings&>(vtx::VtxHq::RemoteSettings());
    // The cast is needed because StartOffline belongs to the HQ provider and not to the interface
    // that RemoteSettings() returns.
    provider.StartOffline();
  }
  engine::testing::TempDir dir;
  engine::World world{engine::World::ClockMode::Manual};
};

// The variables are created before the offline start, so their new values must come from the
// provider's update and not from a read at construction. `missing` is created after the log
// capture and has no entry in the cache, so it keeps its default of true.
TEST_F(RemoteSettingsTest, CachedValuesReachTheVariablesOneStepBeforeTheProviderIsReady) {
  engine::PlayerPrefs::SetString("settings", R"({"n":"abc","flag":true,"f":"2.5","s":"x","list":[1,"two",3],"o":{"a":1}})");
  vtx::RemoteInt n("n", 5);
  vtx::RemoteBool flag("flag", false);
  vtx::RemoteFloat f("f", 1);
  vtx::RemoteString s("s", "d");
  engine::LogCapture log;
  vtx::RemoteBool missing("missing", true);
  bool ready = false;
  vtx::VtxHq::RemoteSettings().DoAfterInitialized([&] { ready = true; });
  StartOffline();
  EXPECT_FALSE(ready) << "ready one fixed update later";
  EXPECT_EQ(n.Value, 0) << "text that is no number reads as 0, not the default";
  EXPECT_TRUE(flag.Value);
  EXPECT_FLOAT_EQ(f.Value, 2.5f);
  EXPECT_EQ(s.Value, "x");
  EXPECT_TRUE(missing.Value);
  EXPECT_TRUE(log.Contains("Key: 'missing' does not exist in KivRemoteSettings."));
  world.RunFrames(5);
  EXPECT_TRUE(ready);
  auto& provider = vtx::VtxHq::RemoteSettings();
  // "two" is no int and is dropped, while its neighbours stay. A value that is no array at all,
  // like "s" on the next line, gives the default.
  EXPECT_EQ(provider.GetArray<int>("list", {9}), (std::vector<int>{1, 3}));
  EXPECT_EQ(provider.GetArray<int>("s", {9}), (std::vector<int>{9}));
  EXPECT_EQ(provider.GetObject("o", nlohmann::json::object())["a"], 1);
  EXPECT_EQ(provider.GetString("absent", "dflt"), "dflt");
}

// Initialized and received are separate states: without a cache the provider still becomes ready,
// so code waiting for it goes on, but it holds no settings.
TEST_F(RemoteSettingsTest, WithoutACacheEveryGetterLogsAndReturnsItsDefault) {
  vtx::RemoteInt n("n", 5);
  StartOffline();
  world.RunFrames(5);
  EXPECT_TRUE(vtx::VtxHq::RemoteSettings().IsInitialized());
  EXPECT_FALSE(vtx::VtxHq::RemoteSettings().IsRemoteSettingsReceived());
  engine::LogCapture log;
  // The 4 is this call's own default; the variable `n` keeps its separate default of 5.
  EXPECT_EQ(vtx::VtxHq::RemoteSettings().GetInt("n", 4), 4);
  EXPECT_FALSE(vtx::VtxHq::RemoteSettings().HasKey("n"));
  EXPECT_TRUE(log.Contains("KivRemoteSettings did NOT received!"));
  EXPECT_EQ(n.Value, 5);
}

}  // namespace
