/*
 * Checks how the HQ config keeps dates, launches and the advertising id in PlayerPrefs. The tests
 * that need stored values open a fresh preferences file in a temporary directory, build configs on
 * it, and read the results back through the config or straight from the stored keys. Preferences,
 * static events and the simulated platform are shared by the whole process, so a test has to put
 * back what it changed.
 */
#include "services/hq/vtx_hq_config.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "sdks/advertising_id/advertising_id.h"
#include "services/hq/vtx_hq.h"

namespace {

TEST(VtxHqConfigTest, DatesAreStoredAsDayMonthYearAndBadTextReadsAsNow) {
  using namespace std::chrono;
  // The 23:59 is there to be lost: the text holds only the day, so parsing it back gives midnight
  // of 30 December.
  vtx::DateTime date = sys_days(year(2026) / December / 30) + hours(23) + minutes(59);
  EXPECT_EQ(vtx::VtxHqConfig::FormatDate(date), "30 December 2026");
  EXPECT_EQ(vtx::VtxHqConfig::ParseDate("30 December 2026"), vtx::DateTime(sys_days(year(2026) / December / 30)));
  EXPECT_EQ(vtx::VtxHqConfig::ParseDate("1 March 2024"), vtx::DateTime(sys_days(year(2024) / March / 1)));
  // Covers empty text, an unknown month name, a day the month lacks, trailing text and the wrong
  // order of parts.
  for (const char* bad : {"", "30 Decembre 2026", "31 February 2026", "30 December 2026 extra", "December 30 2026"})
    EXPECT_FALSE(vtx::VtxHqConfig::ParseDate(bad)) << bad;

  engine::testing::TempDir dir;
  ASSERT_TRUE(engine::PlayerPrefs::Open(dir.File("prefs.sqlite")));
  engine::PlayerPrefs::SetString("hqLastActiveAt", "garbage");
  auto read = vtx::VtxHqConfig::LastActiveAt();
  // The fallback is the clock at the time of the read, hence a tolerance and not an exact value.
  EXPECT_LT(std::chrono::abs(read - vtx::VtxHqConfig::UtcNow()), std::chrono::seconds(5));
  engine::PlayerPrefs::Close();
}

TEST(VtxHqConfigTest, TheFirstLaunchIsMarkedOnceAndTheDeviceIdKept) {
  engine::testing::TempDir dir;
  ASSERT_TRUE(engine::PlayerPrefs::Open(dir.File("prefs.sqlite")));
  std::string deviceId;
  {
    vtx::VtxHqConfig first(1, "secret");
    EXPECT_TRUE(first.IsFirstSession);
    EXPECT_EQ(first.UserAge(), 0);
    EXPECT_FALSE(first.DeviceId.empty());
    // The default of -1 tells a stored 0 from a key that was not written.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("hqIsFirstTime", -1), 0);
    deviceId = first.DeviceId;
  }
  // Forty days later.
  engine::PlayerPrefs::SetString("hqInitialLaunchTime",
                                 vtx::VtxHqConfig::FormatDate(vtx::VtxHqConfig::UtcNow() - std::chrono::days(40)));
  vtx::VtxHqConfig next(1, "secret");
  EXPECT_FALSE(next.IsFirstSession);
  EXPECT_EQ(next.DeviceId, deviceId);
  // The stored launch date has lost its time of day, so slightly more than 40 days may have
  // passed; the part day must not count.
  EXPECT_EQ(next.UserAge(), 40);
  EXPECT_EQ(next.GetNonEmptyRefSource(), "Organic");
  engine::PlayerPrefs::Close();
}

// On iOS the advertising id comes later, on the main loop: an all-zero id
// (no consent) is no id, and an answer for a config that is gone reaches nobody.
TEST(VtxHqConfigTest, TheIosAdvertisingIdIsTakenWhenItComesAndOnlyByALiveConfig) {
  engine::testing::TempDir dir;
  ASSERT_TRUE(engine::PlayerPrefs::Open(dir.File("prefs.sqlite")));
  engine::World world(engine::World::ClockMode::Manual);
  engine::World::CurrentScope scope(world);
  vtx::VtxHq::SimulatePlatform = vtx::VtxHqConfig::IosPlatformId;
  auto& platform = sdk::AdvertisingId::Instance();
  int raised = 0;
  auto listen = vtx::VtxHqConfig::AdvertisingIdReceived.Subscribe([&] { ++raised; });

  // A leftover id that the answer without consent has to replace with an empty one.
  engine::PlayerPrefs::SetString("hqAdvertisingId", "stale");
  platform.SetAnswer(sdk::AdvertisingId::ZeroId, false, 0.2f);
  {
    vtx::VtxHqConfig config(1, "secret");
    EXPECT_FALSE(config.IsAdvertisingIdReceived);
    // The clock is manual, so the answer set with 0.2 arrives only during this 0.5 second run.
    world.RunFor(0.5f);
    EXPECT_TRUE(config.IsAdvertisingIdReceived);
    EXPECT_EQ(vtx::VtxHqConfig::AdvertisingId(), "") << "no consent, no id";
    EXPECT_EQ(raised, 0);
  }
  platform.SetAnswer("6D92078A-8246-4BA4-AE5B-76104861E7DC", true, 0.2f);
  { vtx::VtxHqConfig gone(1, "secret"); }
  // The config was destroyed before time moved, so its answer falls due with no owner: no event,
  // and no id stored.
  world.RunFor(0.5f);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(vtx::VtxHqConfig::AdvertisingId(), "");

  vtx::VtxHq::SimulatePlatform = 0;
  engine::StaticEvents::ClearAll();
  platform.Reset();
  engine::PlayerPrefs::Close();
}

}  // namespace
