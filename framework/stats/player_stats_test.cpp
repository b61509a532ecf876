/*
 * Runs the stat store against a real preference file and checks what ends up in memory, in the
 * store and in the log. A test usually fills a table, lets Initialize load or write each key,
 * changes values through Set or PlayerData, then saves and reads the store back through
 * ObscuredPrefs. Relaunch, or a reset of the framework followed by a second table, stands in for a
 * new start of the game on the same stored data. Other cases make the store closed, locked or
 * refusing, and expect the stats to stay dirty until a later save succeeds. Tests that build their
 * own table reset the framework before that table is destroyed, because the store's state keeps
 * only a raw pointer to it.
 */
#include "framework/stats/player_stats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>

#include "engine/platform/test_write_lock.h"
#include "framework/stats/bool_stat.h"
#include "framework/stats/date_stat.h"
#include "framework/stats/float_stat.h"
#include "framework/stats/int_stat.h"
#include "framework/stats/list_stat.h"
#include "framework/stats/long_stat.h"
#include "framework/stats/string_stat.h"
#include "framework/stats/test_models.h"
#include "framework/stats/test_store.h"

namespace vtx {
namespace {

using engine::LogCapture;
using engine::LogType;
using engine::ObscuredPrefs;
using engine::PlayerPrefs;
using testing::RaiseCounter;

class PlayerStatsTest : public testing::StoreTest {};

// A stat of a value type the store cannot keep.
class DoubleStat final : public BaseStat {
 public:
  // No branch of SaveToPrefs or PopulateFromPrefs handles double, so a stat of this type reaches
  // the final throw in both.
  const StatType& GetStatType() const override { return StatTypeOf<double>(); }

 protected:
  void GetValue(const StatType& requested, void* out) override {
    // The check has to come before the write: out is untyped, and the cast below is right only
    // when the caller asked for a double.
    ValidateType(requested);
    *static_cast<double*>(out) = 0.5;
  }
};

TEST_F(PlayerStatsTest, FirstRunWritesEveryDefault) {
  // With no table handed in yet, HasStat answers false instead of following the null pointer.
  EXPECT_FALSE(PlayerStats::HasStat("PlayerLevel")) << "no table yet";
  PlayerStats::Initialize(PlayerData::Stats());
  EXPECT_TRUE(PlayerStats::HasStat("LeaderboardLeagueTypeIndex"));
  EXPECT_FALSE(PlayerStats::HasStat("LeaderboardLeagueIndex"));
  EXPECT_EQ(PlayerStats::Get<int>("PlayerLevel"), 1);

  const std::pair<const char*, int> ints[] = {{"CurrencyAmount", 0},     {"PlayerLevel", 1},
                                              {"LeaderboardLeagueTypeIndex", -1}, {"LeaderboardPosition", 1},
                                              {"ShovelPower", 3},        {"CartPower", 3},
                                              {"IncomeFactor", 1},       {"ShovelUpgradeCount", 0},
                                              {"CartUpgradeCount", 0}};
  for (const auto& [key, value] : ints) EXPECT_EQ(StoredInt(key), value) << key;
  // The fallback passed to each read is the opposite of the expected value, so an entry that was
  // never written fails the check instead of passing by luck.
  EXPECT_FALSE(ObscuredPrefs::GetBool("FirstLevelCompleted", true));
  EXPECT_TRUE(ObscuredPrefs::GetBool("Vibration", false));
  // Initialize writes defaults through SaveToPrefs directly, which neither needs nor sets the
  // dirty flag, so the first periodic save has nothing to repeat.
  for (const auto& [key, stat] : PlayerData::Stats()) EXPECT_FALSE(stat->IsDirty()) << key;
}

// The store keeps only the value. On load, PopulateFromPrefs builds a new IntStat from the stored
// 1500 and the minimum and maximum of the default it replaces, which is why the bounds are checked
// as well.
TEST_F(PlayerStatsTest, StoredValuesComeBackWithTheDefaultBounds) {
  PlayerStats::Initialize(PlayerData::Stats());
  PlayerStats::Set("CurrencyAmount", 1500);
  PlayerStats::Set("Vibration", false);
  PlayerStats::SaveDirtyStats();
  Relaunch();

  // Code that held a default from before the load reads a stale value, not
  // freed memory.
  BaseStat* before = PlayerData::Stats().Find("CurrencyAmount");
  PlayerStats::Initialize(PlayerData::Stats());
  EXPECT_EQ(PlayerStats::Get<int>("CurrencyAmount"), 1500);
  EXPECT_FALSE(PlayerStats::Get<bool>("Vibration"));
  EXPECT_EQ(PlayerStats::GetMin<int>("CurrencyAmount"), 0);
  EXPECT_EQ(PlayerStats::GetMax<int>("CurrencyAmount"), 2147483647);
  EXPECT_NE(PlayerData::Stats().Find("CurrencyAmount"), before) << "loading replaces the stat object";
  // The load put 1500 into the new object only, so the replaced one still reads its default of 0.
  EXPECT_EQ(before->Get<int>(), 0);
}

TEST_F(PlayerStatsTest, WritesAreClampedAndOnlyRealChangesMarkDirty) {
  PlayerStats::Initialize(PlayerData::Stats());
  // Taken after Initialize on purpose: loading a stored value replaces the stat object, and a
  // counter attached earlier could be listening to the old one.
  BaseStat& money = *PlayerData::Stats().Find("CurrencyAmount");
  RaiseCounter changed(money.Changed);
  // From the default 0, setting 10 is the first change. Setting -5 clamps to 0, which differs from
  // 10 and is the second. Setting -5 again clamps to 0, equals the current value and raises
  // nothing, so the count ends at 2.
  PlayerStats::Set("CurrencyAmount", 10);
  PlayerStats::Set("CurrencyAmount", -5);
  PlayerStats::Set("CurrencyAmount", -5);
  EXPECT_EQ(PlayerStats::Get<int>("CurrencyAmount"), 0);
  EXPECT_EQ(changed.count, 2);
  PlayerStats::SaveDirtyStats();
  EXPECT_EQ(StoredInt("CurrencyAmount"), 0);
  EXPECT_FALSE(money.IsDirty());
}

TEST_F(PlayerStatsTest, WrongKeysAndTypesAreLoggedAndRaised) {
  PlayerStats::Initialize(PlayerData::Stats());
  LogCapture log;
  EXPECT_THROW(PlayerStats::Set("CurrencyAmount", true), InvalidCastException);
  // The key does exist here; only the type is wrong. Set and Get log the same message for whatever
  // exception leaves the lookup or the access, then rethrow it, so the exception type is what
  // tells the two cases apart.
  EXPECT_TRUE(log.Contains(LogType::Error, "[PlayerStats] : CurrencyAmount does NOT exist in DefaultPlayerStats."));
  EXPECT_EQ(PlayerStats::Get<int>("CurrencyAmount"), 0);
  EXPECT_FALSE(PlayerData::Stats().At("CurrencyAmount").IsDirty());

  log.Clear();
  EXPECT_THROW(PlayerStats::Get<int>("Gems"), KeyNotFoundException);
  EXPECT_THROW(PlayerStats::Get<std::string>("PlayerLevel"), InvalidCastException);
  EXPECT_EQ(log.OfType(LogType::Error).size(), 2u);
  EXPECT_TRUE(log.Contains(LogType::Error, "[PlayerStats] : Gems does NOT exist in DefaultPlayerStats."));
}

TEST_F(PlayerStatsTest, BoundsOnlyForNumbers) {
  PlayerStats::Initialize(PlayerData::Stats());
  LogCapture log;
  try {
    PlayerStats::GetMin<bool>("Vibration");
    FAIL();
  } catch (const CustomStatException& e) {
    EXPECT_STREQ(e.what(), "Given Type: bool is NOT numerical");
  }
  // The type is judged at compile time, before any lookup, so an unknown key with an unbounded
  // type still raises CustomStatException and not KeyNotFoundException.
  EXPECT_THROW(PlayerStats::GetMax<std::string>("NoSuchKey"), CustomStatException);
  // A float may have bounds, so this call gets past the type test and fails only when the stat
  // found turns out to be an IntStat.
  EXPECT_THROW(PlayerStats::GetMin<float>("PlayerLevel"), InvalidCastException);
  EXPECT_THROW(PlayerStats::GetMin<int>("Vibration"), InvalidCastException);
  EXPECT_EQ(PlayerStats::GetMin<int>("LeaderboardLeagueTypeIndex"), -1);
  EXPECT_TRUE(log.Entries().empty()) << "bounds log nothing";
}

TEST_F(PlayerStatsTest, SavingWritesOnlyDirtyStatsAndSurvivesAReopen) {
  PlayerStats::Initialize(PlayerData::Stats());
  // Memory still holds the default 3 and the stat is clean. A save that wrote every stat would put
  // 3 back over the 42.
  ObscuredPrefs::SetInt("ShovelPower", 42);  // behind the store's back
  PlayerData::Instance().SetCurrencyAmount(70);
  EXPECT_EQ(StoredInt("CurrencyAmount"), 0) << "a write touches only memory";
  PlayerStats::SaveDirtyStats();  // what the pause callback does
  // Closing and reopening makes the checks below read what reached the file, not what the earlier
  // connection held.
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(path));
  EXPECT_EQ(StoredInt("CurrencyAmount"), 70);
  EXPECT_EQ(StoredInt("ShovelPower"), 42) << "a clean stat is not written";
}

TEST_F(PlayerStatsTest, ASaveAfterTheStoreClosedKeepsTheStatsDirtyAndQuiet) {
  PlayerStats::Initialize(PlayerData::Stats());
  PlayerData::Instance().SetCurrencyAmount(70);
  BaseStat& currency = PlayerData::Stats().At("CurrencyAmount");
  RaiseCounter changed(currency.Changed);
  PlayerPrefs::Close();
  {
    LogCapture log;
    PlayerStats::SaveDirtyStats();
    EXPECT_TRUE(log.Contains(LogType::Error, "could not be saved"));
  }
  EXPECT_FALSE(PlayerPrefs::IsOpen()) << "no other store was opened in its place";
  EXPECT_TRUE(currency.IsDirty());
  // The flag must come back without going through a value change, or listeners would react to a
  // save that failed.
  EXPECT_EQ(changed.count, 0) << "the value did not change again";
  ASSERT_TRUE(PlayerPrefs::Open(path));
  // The file still has the 0 that Initialize wrote, so the 70 exists only in memory until the next
  // save.
  EXPECT_EQ(StoredInt("CurrencyAmount"), 0);
  PlayerStats::SaveDirtyStats();  // the next save writes what the first lost
  EXPECT_EQ(StoredInt("CurrencyAmount"), 70);
  EXPECT_FALSE(currency.IsDirty());
}

// The triggers refuse the rows, not the transaction. This aims at the later failure path in
// SaveDirtyStats: flags are already cleared when the count of write failures is seen to have
// grown, and RestoreDirty has to set them again.
TEST_F(PlayerStatsTest, ASaveTheStoreRefusesKeepsTheStatsDirtyWithoutRaisingChangedAgain) {
  PlayerStats::Initialize(PlayerData::Stats());
  PlayerData::Instance().SetCurrencyAmount(70);
  BaseStat& currency = PlayerData::Stats().At("CurrencyAmount");
  RaiseCounter changed(currency.Changed);
  // The store takes no more writes (as with a full disk).
  ASSERT_TRUE(engine::testing::RunOnSecondConnection(
      path,
      "CREATE TRIGGER refuse_insert BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'full'); END;"
      "CREATE TRIGGER refuse_update BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'full'); END;"));
  {
    LogCapture log;
    PlayerStats::SaveDirtyStats();
    EXPECT_TRUE(log.Contains(LogType::Error, "1 stats could not be saved"));
  }
  EXPECT_TRUE(currency.IsDirty());
  EXPECT_EQ(changed.count, 0) << "the value did not change again";
  ASSERT_TRUE(engine::testing::RunOnSecondConnection(path, "DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update;"));
  PlayerStats::SaveDirtyStats();
  EXPECT_EQ(StoredInt("CurrencyAmount"), 70);
  EXPECT_FALSE(currency.IsDirty());
}

// SaveDirtyStats without an argument uses Lock::Try, so it gives up at once when the batch can not
// start and returns before any flag is cleared. The second attempt under the lock shows that a
// failed save leaves both stats ready for another.
TEST_F(PlayerStatsTest, ASaveThatMeetsALockedStoreLeavesTheStatsDirtyForTheNext) {
  PlayerStats::Initialize(PlayerData::Stats());
  PlayerData::Instance().SetCurrencyAmount(70);
  PlayerData::Instance().SetPlayerLevel(4);
  BaseStat& currency = PlayerData::Stats().At("CurrencyAmount");
  BaseStat& level = PlayerData::Stats().At("PlayerLevel");
  RaiseCounter currencyChanged(currency.Changed);
  RaiseCounter levelChanged(level.Changed);
  {
    engine::testing::WriteLockHolder other(path);
    ASSERT_TRUE(other.held);
    LogCapture log;
    PlayerStats::SaveDirtyStats();
    PlayerStats::SaveDirtyStats();
    EXPECT_TRUE(log.Contains(LogType::Error, "2 stats could not be saved"));
    EXPECT_TRUE(currency.IsDirty());
    EXPECT_TRUE(level.IsDirty());
    EXPECT_EQ(currencyChanged.count + levelChanged.count, 0) << "nothing changed, nothing is raised";
    EXPECT_EQ(StoredInt("CurrencyAmount"), 0);
  }
  // The other writer's lock ended with the block above, so this save gets its transaction and
  // writes both values.
  PlayerStats::SaveDirtyStats();
  EXPECT_EQ(StoredInt("CurrencyAmount"), 70);
  EXPECT_EQ(StoredInt("PlayerLevel"), 4);
  EXPECT_FALSE(currency.IsDirty());
  EXPECT_FALSE(level.IsDirty());
}

TEST_F(PlayerStatsTest, TheSaveLoopRunsOnRealTimeEvenWhenTimeStands) {
  PlayerStats::Initialize(PlayerData::Stats());
  // A time scale of zero stops scaled time; the loop must go on regardless, since it waits with
  // WaitForSecondsRealtime.
  engine::Time::SetTimeScale(0.0f);
  PlayerData::Instance().SetCurrencyAmount(50);
  world.RunFrames(2, 0.25f);
  EXPECT_EQ(StoredInt("CurrencyAmount"), 50) << "the first save comes on the frame after Initialize";

  PlayerData::Instance().SetCurrencyAmount(60);
  // 14 * 4 frames of 0.25 s are 14 s, still short of the 15 s interval counted from the first
  // save. The 6 frames after them add 1.5 s and carry the loop past it.
  world.RunFrames(14 * 4, 0.25f);
  EXPECT_EQ(StoredInt("CurrencyAmount"), 50) << "not before 15 seconds";
  world.RunFrames(6, 0.25f);
  EXPECT_EQ(StoredInt("CurrencyAmount"), 60) << "within 15 seconds of real time";
}

// Only the coroutine is refused. The second call still takes the table and loads every stored key
// again before it reaches the start of the loop.
TEST_F(PlayerStatsTest, ASecondInitializeStartsNoSecondSaveLoop) {
  PlayerStats::Initialize(PlayerData::Stats());
  LogCapture log;
  PlayerStats::Initialize(PlayerData::Stats());
  EXPECT_TRUE(log.Contains(LogType::Error, "Coroutine ALREADY exists! Key: PlayerStatsSavePlayerStatsCoroutine"));
  EXPECT_EQ(CoroutineController::Coroutines().size(), 1u);
}

TEST_F(PlayerStatsTest, DebugLinesNameTheValueAndKey) {
  PlayerStats::Log().DebugLevel = DebugLevels::Debug;
  PlayerStats::Initialize(PlayerData::Stats());
  LogCapture log;
  PlayerStats::Set("CurrencyAmount", 7);
  PlayerStats::SaveDirtyStats();
  EXPECT_TRUE(log.Contains(LogType::Warning, "[DEBUG] [PlayerStats] [SaveToPrefs]: Value 7 with Key CurrencyAmount Saved"));
  // The two spaces are expected: the format string itself begins with one. The tag is
  // SaveTimerCoroutine although the line is logged by SaveDirtyStats.
  EXPECT_TRUE(log.Contains(LogType::Warning, "[DEBUG] [PlayerStats] [SaveTimerCoroutine]:  CurrencyAmount stat saved as int"));
  Relaunch();
  // The level is part of PlayerStatsState, which belongs to the current context, so it is set
  // again after the relaunch.
  PlayerStats::Log().DebugLevel = DebugLevels::Debug;
  log.Clear();
  PlayerStats::Initialize(PlayerData::Stats());
  EXPECT_TRUE(log.Contains(LogType::Warning, "[DEBUG] [PlayerStats] : Populating CurrencyAmount"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "[DEBUG] [PlayerStats] [PopulateFromPrefs]: Value 7 with Key CurrencyAmount Loaded"));

  PlayerStats::Log().DebugLevel = DebugLevels::Info;
  log.Clear();
  PlayerStats::Set("CurrencyAmount", 8);
  PlayerStats::SaveDirtyStats();
  EXPECT_TRUE(log.Entries().empty()) << "the store's own level filters its debug lines";
}

TEST_F(PlayerStatsTest, ATamperedValueLoadsAsTheDefault) {
  PlayerStats::Initialize(PlayerData::Stats());
  PlayerStats::Set("PlayerLevel", 9);
  PlayerStats::SaveDirtyStats();
  // Written through the plain PlayerPrefs under the stored form of the key, so the text bypasses
  // the encoding that ObscuredPrefs would apply and fails its check on load.
  PlayerPrefs::SetString(ObscuredPrefs::StoredKey("PlayerLevel"), "00ff00ff");
  Relaunch();
  RaiseCounter tampering(ObscuredPrefs::TamperingDetected);
  PlayerStats::Initialize(PlayerData::Stats());
  // Loading asks about the same key several times (HasKey, TypeOf, GetInt), yet the event must be
  // raised once.
  EXPECT_EQ(tampering.count, 1);
  EXPECT_EQ(PlayerStats::Get<int>("PlayerLevel"), 1) << "the default, not 0 below the minimum";
}

TEST_F(PlayerStatsTest, DatesLoadFromTicksAndFromTheBinaryForm) {
  // POSIX zone strings count hours west of UTC, so -3 means three hours ahead, matching the +03 in
  // the name.
  setenv("TZ", "<+03>-3", 1);
  tzset();
  const std::int64_t utc = DateTicks::FromCivil(2022, 3, 4, 5, 6, 7);
  const std::int64_t local = utc + 3 * 3600 * DateTicks::TicksPerSecond;
  ObscuredPrefs::SetLong("Plain", utc);
  // Setting the top bit makes the number negative and so no valid tick count, which sends the load
  // through FromBinary. The instant 05:06:07 UTC then comes back as 08:06:07 local time.
  ObscuredPrefs::SetLong("Local", static_cast<std::int64_t>(static_cast<std::uint64_t>(utc) | (1ull << 63)));

  StatDictionary stats;
  stats.Emplace<DateStat>("Plain");
  stats.Emplace<DateStat>("Local");
  stats.Emplace<DateStat>("Fresh", DateTicks::FromCivil(2020, 1, 1));
  PlayerStats::Log().DebugLevel = DebugLevels::Debug;
  LogCapture log;
  PlayerStats::Initialize(stats);
  unsetenv("TZ");
  tzset();

  EXPECT_EQ(DateTicks::FromDate(PlayerStats::Get<DateTime>("Plain")), utc);
  EXPECT_EQ(DateTicks::FromDate(PlayerStats::Get<DateTime>("Local")), local);
  EXPECT_TRUE(log.Contains("[DEBUG] [PlayerStats] [PopulateFromPrefs]: Incoming value was saved as Binary"));
  // Dates are printed month first, and the date and long branches write "key" in lower case where
  // the others write "Key".
  EXPECT_TRUE(log.Contains("[DEBUG] [PlayerStats] [PopulateFromPrefs]: Value 03/04/2022 05:06:07 with key Plain Loaded"));
  EXPECT_EQ(ObscuredPrefs::GetLong("Fresh"), DateTicks::FromCivil(2020, 1, 1));

  // A whole second is added so that the value really changes and the stat turns dirty; a DateTime
  // carries milliseconds only, so a smaller step could be lost.
  PlayerStats::Set("Local", DateTicks::ToDate(local + DateTicks::TicksPerSecond));
  PlayerStats::SaveDirtyStats();
  EXPECT_EQ(ObscuredPrefs::GetLong("Local"), local + DateTicks::TicksPerSecond) << "saved as plain ticks";
  testing::ResetFramework();
}

TEST_F(PlayerStatsTest, UnreadableStoredValuesKeepTheDefaultAndLetTheRestLoad) {
  // This is 2^63 - 1, with every bit below the sign set. It is refused both as plain ticks and by
  // FromBinary, so the load has no reading left to fall back on.
  const std::int64_t notADate = static_cast<std::int64_t>((1ull << 62) | ((1ull << 62) - 1));
  ObscuredPrefs::SetLong("Since", notADate);
  // The JSON is cut off in the middle of the list, which makes Reconstruct throw a parse error
  // that PopulateFromPrefs catches.
  ObscuredPrefs::SetString("Collected", "{\"_list\":[1,");
  ObscuredPrefs::SetInt("Level", 4);

  StatDictionary stats;
  stats.Emplace<DateStat>("Since", DateTicks::FromCivil(2021, 6, 1));
  stats.Emplace<ListStat<int>>("Collected", "[9]");
  stats.Emplace<IntStat>("Level", 1, 10);
  LogCapture log;
  PlayerStats::Initialize(stats);

  EXPECT_EQ(DateTicks::FromDate(PlayerStats::Get<DateTime>("Since")), DateTicks::FromCivil(2021, 6, 1));
  EXPECT_EQ(PlayerStats::Get<ObservableList<int>>("Collected").Items(), std::vector<int>{9});
  EXPECT_EQ(PlayerStats::Get<int>("Level"), 4);
  EXPECT_EQ(log.OfType(LogType::Error).size(), 2u);
  EXPECT_TRUE(log.Contains(LogType::Error, "Since"));
  EXPECT_TRUE(log.Contains(LogType::Error, "Collected"));
  EXPECT_EQ(ObscuredPrefs::GetLong("Since"), notADate) << "the stored value is not overwritten";
  // Neither bad value let an exception out of Initialize, so it still reached its last step and
  // started the save loop.
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning("PlayerStatsSavePlayerStatsCoroutine"));
  testing::ResetFramework();
}

TEST_F(PlayerStatsTest, CollectionStatsRoundTripThroughTheStore) {
  StatDictionary stats;
  stats.Emplace<ListStat<int>>("Collected", "[1]");
  stats.Emplace<StringStat>("Name", "digger");
  stats.Emplace<LongStat>("Best", 0, 1'000'000'000'000);
  PlayerStats::Initialize(stats);
  EXPECT_EQ(ObscuredPrefs::GetString("Collected"), R"({"_list":[1]})");
  // Get hands out the stat's own list, not a copy, so Add changes the stat and marks it dirty
  // without a call to Set.
  PlayerStats::Get<ObservableList<int>>("Collected").Add(2);
  PlayerStats::Set("Name", "miner");
  // The type is spelled out to match LongStat, and the value is too large for 32 bits, so a
  // narrowing anywhere on the way would show.
  PlayerStats::Set<std::int64_t>("Best", 5'000'000'000);
  PlayerStats::SaveDirtyStats();
  testing::ResetFramework();

  StatDictionary again;
  auto& reloaded = again.Emplace<ListStat<int>>("Collected", "[1]");
  again.Emplace<StringStat>("Name", "digger");
  again.Emplace<LongStat>("Best", 0, 1'000'000'000'000);
  PlayerStats::Initialize(again);
  // Collections are refilled in place through Reconstruct, while the other types are swapped for a
  // new object, so references to a list survive the load.
  EXPECT_EQ(&again.At("Collected"), &reloaded) << "a collection stat keeps its object";
  EXPECT_EQ(PlayerStats::Get<ObservableList<int>>("Collected").Items(), (std::vector<int>{1, 2}));
  EXPECT_EQ(PlayerStats::Get<std::string>("Name"), "miner");
  EXPECT_EQ(PlayerStats::Get<std::int64_t>("Best"), 5'000'000'000);
  testing::ResetFramework();
}

TEST_F(PlayerStatsTest, StoredFloatsAndLongsOutsideTheirBoundsLoadClamped) {
  // NaN compares false with both bounds and would slip through plain clamping, so it is first
  // replaced by the default 2. It also differs from itself, which is why it counts as clamped and
  // is warned about.
  ObscuredPrefs::SetFloat("Speed", std::numeric_limits<float>::quiet_NaN());
  ObscuredPrefs::SetFloat("Volume", 7.5f);
  ObscuredPrefs::SetLong("Coins", -9);
  ObscuredPrefs::SetLong("Gems", 40);
  StatDictionary stats;
  stats.Emplace<FloatStat>("Speed", 1.0f, 4.0f, 2.0f);
  stats.Emplace<FloatStat>("Volume", 0.0f, 1.0f);
  stats.Emplace<LongStat>("Coins", std::int64_t{0}, std::int64_t{1} << 40);
  stats.Emplace<LongStat>("Gems", std::int64_t{0}, std::int64_t{50});
  LogCapture log;
  PlayerStats::Initialize(stats);
  EXPECT_EQ(PlayerStats::Get<float>("Speed"), 2.0f) << "not a number: the default";
  EXPECT_EQ(PlayerStats::Get<float>("Volume"), 1.0f);
  EXPECT_EQ(PlayerStats::Get<std::int64_t>("Coins"), 0);
  EXPECT_EQ(PlayerStats::Get<std::int64_t>("Gems"), 40);
  // Speed, Volume and Coins are corrected; Gems at 40 lies within 0 to 50 and loads silently.
  EXPECT_EQ(log.OfType(LogType::Warning).size(), 3u);
  for (const char* key : {"Speed", "Volume", "Coins"})
    EXPECT_TRUE(log.Contains(LogType::Warning, std::string(" of ") + key + " is outside its bounds")) << key;
  // No save was asked for here: a clamped value is written back during the load, so the next start
  // finds it within bounds and does not warn again.
  EXPECT_EQ(ObscuredPrefs::GetFloat("Volume"), 1.0f);
  EXPECT_EQ(ObscuredPrefs::GetLong("Coins", -1), 0);
  testing::ResetFramework();
}

TEST_F(PlayerStatsTest, TheLevelEndSaveLeavesTheProgressInTheMainFile) {
  PlayerStats::Initialize(PlayerData::Stats());
  PlayerPrefs::Save();
  PlayerStats::Set("PlayerLevel", 8);
  PlayerStats::Set("CurrencyAmount", 4200);
  PlayerStats::SaveDirtyStatsAndCheckpoint();
  EXPECT_FALSE(PlayerData::Stats().At("PlayerLevel").IsDirty());
  // The checkpoint runs on its own thread; copying the file before it ends could miss pages still
  // held only in the log.
  PlayerPrefs::WaitForCheckpoint();
  // The main file alone, as if the write-ahead log were lost.
  const std::string copy = dir.File("main-file-only.sqlite");
  std::filesystem::copy_file(path, copy);
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(copy));
  EXPECT_EQ(StoredInt("PlayerLevel"), 8);
  EXPECT_EQ(StoredInt("CurrencyAmount"), 4200);
}

TEST_F(PlayerStatsTest, AnUnsupportedTypeEndsInitializeAtItsKey) {
  {
    StatDictionary stats;
    // The order matters: sorted by name, After would come before Odd and be stored. Its absence
    // shows that the keys are handled in the order they were added.
    stats.Emplace<IntStat>("Before", 0, 9);
    stats.Emplace<DoubleStat>("Odd");
    stats.Emplace<IntStat>("After", 0, 9);
    try {
      PlayerStats::Initialize(stats);
      FAIL();
    } catch (const InvalidCastException& e) {
      EXPECT_EQ(e.Message(), "") << "not stored: the save raises without a message";
    }
    // The exception leaves Initialize in the middle of its batch, and what was written up to then
    // is still kept.
    EXPECT_TRUE(ObscuredPrefs::HasKey("Before"));
    EXPECT_FALSE(ObscuredPrefs::HasKey("After"));
    testing::ResetFramework();
  }
  {
    // With an entry present, Initialize takes the load path. No stored type is known for double,
    // so the mismatch check is skipped and the final branch raises the error that names the type.
    ObscuredPrefs::SetString("Odd", "0.5");
    StatDictionary stats;
    stats.Emplace<DoubleStat>("Odd");
    try {
      PlayerStats::Initialize(stats);
      FAIL();
    } catch (const InvalidCastException& e) {
      EXPECT_EQ(e.Message(), "Wrong Type double in default player data dictionary ");
    }
    testing::ResetFramework();
  }
}

}  // namespace
}  // namespace vtx
