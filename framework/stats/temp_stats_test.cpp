/*
 * Checks the temporary table from both sides: a stat in it still clamps, turns dirty and raises
 * Changed while the preference store stays untouched, and its failures surface as the expected
 * exceptions and log lines.
 */
#include "framework/stats/temp_stats.h"

#include <gtest/gtest.h>

#include "framework/stats/bool_stat.h"
#include "framework/stats/float_stat.h"
#include "framework/stats/int_stat.h"
#include "framework/stats/test_models.h"
#include "framework/stats/test_store.h"

namespace vtx {
namespace {

using engine::LogCapture;
using engine::LogType;

class TempStatsTest : public testing::StoreTest {};

TEST_F(TempStatsTest, WorksInMemoryAndNeverTouchesTheStore) {
  StatDictionary stats;
  auto& combo = stats.Emplace<IntStat>("Combo", 0, 5);
  stats.Emplace<FloatStat>("Boost", 1.0f, 3.0f);
  TempStats::Initialize(stats);
  // Declared after the table, so it is destroyed first and removes its handler while the stat
  // still exists.
  testing::RaiseCounter changed(combo.Changed);
  // 9 is above the maximum of 5, so the stat ends at 5, with one raise for the whole Set.
  TempStats::Set("Combo", 9);
  EXPECT_EQ(TempStats::Get<int>("Combo"), 5);
  EXPECT_TRUE(combo.IsDirty());
  EXPECT_EQ(changed.count, 1);
  EXPECT_FLOAT_EQ(TempStats::GetMax<float>("Boost"), 3.0f);
  PlayerStats::SaveDirtyStats();
  // Gives a save loop frames to run in, so the missing keys below mean something.
  world.RunFrames(3);
  EXPECT_FALSE(engine::ObscuredPrefs::HasKey("Combo"));
  EXPECT_FALSE(engine::ObscuredPrefs::HasKey("Boost"));
  EXPECT_TRUE(CoroutineController::Coroutines().empty()) << "no save loop";
}

TEST_F(TempStatsTest, ErrorsDifferFromTheStoresWhereTheyShould) {
  StatDictionary stats;
  stats.Emplace<BoolStat>("Shield", false);
  TempStats::Initialize(stats);
  LogCapture log;
  EXPECT_THROW(TempStats::Get<bool>("Missing"), KeyNotFoundException);
  // Has to come before the Set below, which does log an error.
  EXPECT_TRUE(log.Entries().empty()) << "reads log nothing";
  EXPECT_THROW(TempStats::Set("Missing", true), KeyNotFoundException);
  EXPECT_TRUE(log.Contains(LogType::Error, "[PlayerStats] : Missing does NOT exist in DefaultPlayerStats."));
  // bool has no bounds, so this throws without looking up the key; the int call below finds the
  // stat and fails on the cast to IntStat.
  EXPECT_THROW(TempStats::GetMin<bool>("Shield"), InvalidCastException) << "not CustomStatException";
  EXPECT_THROW(TempStats::GetMin<int>("Shield"), InvalidCastException);
}

}  // namespace
}  // namespace vtx
