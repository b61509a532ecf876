#include "services/hq/vtx_hq_config.h"

#include <gtest/gtest.h>

#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"

namespace {

TEST(VtxHqConfigTest, DatesAreStoredAsDayMonthYearAndBadTextReadsAsNow) {
  using namespace std::chrono;
  vtx::DateTime date = sys_days(year(2026) / December / 30) + hours(23) + minutes(59);
  EXPECT_EQ(vtx::VtxHqConfig::FormatDate(date), "30 December 2026");
  EXPECT_EQ(vtx::VtxHqConfig::ParseDate("30 December 2026"), vtx::DateTime(sys_days(year(2026) / December / 30)));
  EXPECT_EQ(vtx::VtxHqConfig::ParseDate("1 March 2024"), vtx::DateTime(sys_days(year(2024) / March / 1)));
  for (const char* bad : {"", "30 Decembre 2026", "31 February 2026", "30 December 2026 extra", "December 30 2026"})
    EXPECT_FALSE(vtx::VtxHqConfig::ParseDate(bad)) << bad;

  engine::testing::TempDir dir;
  ASSERT_TRUE(engine::PlayerPrefs::Open(dir.File("prefs.sqlite")));
  engine::PlayerPrefs::SetString("hqLastActiveAt", "garbage");
  auto read = vtx::VtxHqConfig::LastActiveAt();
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
    EXPECT_EQ(engine::PlayerPrefs::GetInt("hqIsFirstTime", -1), 0);
    deviceId = first.DeviceId;
  }
  // Forty days later.
  engine::PlayerPrefs::SetString("hqInitialLaunchTime",
                                 vtx::VtxHqConfig::FormatDate(vtx::VtxHqConfig::UtcNow() - std::chrono::days(40)));
  vtx::VtxHqConfig next(1, "secret");
  EXPECT_FALSE(next.IsFirstSession);
  EXPECT_EQ(next.DeviceId, deviceId);
  EXPECT_EQ(next.UserAge(), 40);
  EXPECT_EQ(next.GetNonEmptyRefSource(), "Organic");
  engine::PlayerPrefs::Close();
}

}  // namespace
