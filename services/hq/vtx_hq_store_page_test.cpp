// The store page the update-required popup opens, from the shipped settings,
// through the device bridge (recorded only: the bridge launches nothing until
// the game's window allows it).
#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/platform/device_bridge.h"
#include "engine/platform/network.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "engine/platform/test_temp_dir.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/test_context.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"

namespace {

// Starts each test from the shipped settings, an empty preference store and an empty list of
// bridge calls. All of these are process-wide, so the destructor puts them back for the tests that
// follow.
class StorePageTest : public ::testing::Test {
 protected:
  StorePageTest() {
    engine::Debug::SetConsoleOutput(false);
    engine::Settings::Reset();
    EXPECT_TRUE(engine::Settings::Load(engine::Settings::DefaultPath()));
    // Nothing listens there: the boot component's registration fails at once.
    engine::Settings::Set("hq_base_url", "http://127.0.0.1:9/hq");
    engine::Network::SetOverride(engine::NetworkReachability::NotReachable);
    engine::PlayerPrefs::Open(dir.File("prefs.sqlite"));
    engine::DeviceBridge::ClearCalls();
  }
  ~StorePageTest() override {
    // The world goes first, so that its components end while the framework's statics and the
    // preference store are still there.
    world.reset();
    vtx::testing::ResetFramework();
    vtx::VtxHq::SimulatePlatform = 0;
    engine::PlayerPrefs::Close();
    engine::Network::SetOverride(std::nullopt);
    engine::DeviceBridge::ClearCalls();
    engine::Settings::Reset();
    engine::Debug::SetConsoleOutput(true);
  }

  engine::testing::TempDir dir;
  std::unique_ptr<engine::World> world;
};

// Boots the controller once per simulated platform and compares the page it opens with a store
// prefix plus an id: the App Store id on iOS, the application identifier on Android. Platform 0,
// the desktop, is expected to open the iOS page.
TEST_F(StorePageTest, TheShippedStoreLinksAreHttpsPagesTheBridgeOpens) {
  struct Case {
    const char* name;
    int platform;
    std::string expected;
  } cases[] = {
      {"the desktop", 0,
       engine::Settings::GetString("store_prefix_ios") + engine::Settings::GetString("hq_app_store_id")},
      {"iOS", vtx::VtxHqConfig::IosPlatformId,
       engine::Settings::GetString("store_prefix_ios") + engine::Settings::GetString("hq_app_store_id")},
      {"Android", vtx::VtxHqConfig::AndroidPlatformId,
       engine::Settings::GetString("store_prefix_android") + engine::Settings::GetString("application_identifier")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The platform has to be in the settings before the controller is created below.
    engine::Settings::Set("simulate_platform", std::to_string(c.platform));
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    world->CreateGameObject("HQ")->AddComponent<vtx::VtxHqController>();
    world->Frame(1.0f / 60);
    // Without this check an empty id could reduce both sides of the comparison to the bare prefix,
    // and the test would still pass.
    ASSERT_FALSE(vtx::VtxHq::GameSettings().AppStoreId().empty());
    vtx::VtxHq::OpenStorePage();
    ASSERT_FALSE(engine::DeviceBridge::OpenedUrls().empty()) << "refused by the bridge";
    const std::string& url = engine::DeviceBridge::OpenedUrls().back();
    EXPECT_EQ(url, c.expected);
    // Searching backwards from position 0 can match only at the very start, so 0 means the prefix
    // is there and npos that it is not.
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    EXPECT_TRUE(engine::DeviceBridge::IsOpenableUrl(url)) << url;
    EXPECT_FALSE(engine::DeviceBridge::LaunchesUrls()) << "recorded, never launched from a test";
    // The desktop and iOS expect the same address, so a call left over from the round before would
    // go unnoticed.
    world.reset();
    vtx::testing::ResetFramework();
    engine::DeviceBridge::ClearCalls();
  }
}

}  // namespace
