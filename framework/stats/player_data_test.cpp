#include "framework/stats/player_data.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "framework/stats/test_store.h"

namespace vtx {
namespace {

class PlayerDataTest : public testing::StoreTest {};

TEST_F(PlayerDataTest, AFreshInstallStartsFromTheDefaultsInOrder) {
  std::vector<std::string> keys;
  for (const auto& entry : PlayerData::Stats()) keys.push_back(entry.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"CurrencyAmount", "PlayerLevel", "FirstLevelCompleted", "Vibration",
                                            "LeaderboardLeagueTypeIndex", "LeaderboardPosition", "ShovelPower",
                                            "CartPower", "IncomeFactor", "ShovelUpgradeCount", "CartUpgradeCount"}));
  EXPECT_EQ(PlayerData::TmpStats().Count(), 0u);

  PlayerStats::Initialize(PlayerData::Stats());
  auto& data = PlayerData::Instance();
  EXPECT_EQ(data.CurrencyAmount(), 0);
  EXPECT_EQ(data.PlayerLevel(), 1);
  EXPECT_FALSE(data.FirstLevelCompleted());
  EXPECT_TRUE(data.Vibration());
  EXPECT_EQ(data.LeaderboardLeagueIndex(), -1);
  EXPECT_EQ(data.LeaderboardPosition(), 1);
  EXPECT_EQ(data.ShovelPower(), 3);
  EXPECT_EQ(data.CartPower(), 3);
  EXPECT_EQ(data.IncomeFactor(), 1);
  EXPECT_EQ(data.ShovelUpgradeCount(), 0);
  EXPECT_EQ(data.CartUpgradeCount(), 0);
}

TEST_F(PlayerDataTest, WritesBelowTheBoundsAreClamped) {
  PlayerStats::Initialize(PlayerData::Stats());
  auto& data = PlayerData::Instance();
  struct Case {
    void (PlayerData::*set)(std::int32_t);
    std::int32_t (PlayerData::*get)() const;
    std::int32_t minimum;
  };
  const Case cases[] = {{&PlayerData::SetCurrencyAmount, &PlayerData::CurrencyAmount, 0},
                        {&PlayerData::SetPlayerLevel, &PlayerData::PlayerLevel, 1},
                        {&PlayerData::SetLeaderboardLeagueIndex, &PlayerData::LeaderboardLeagueIndex, -1},
                        {&PlayerData::SetShovelPower, &PlayerData::ShovelPower, 3},
                        {&PlayerData::SetIncomeFactor, &PlayerData::IncomeFactor, 1}};
  for (const auto& c : cases) {
    (data.*c.set)(c.minimum + 5);
    (data.*c.set)(c.minimum - 100);
    EXPECT_EQ((data.*c.get)(), c.minimum);
  }
  PlayerStats::SaveDirtyStats();
  EXPECT_EQ(StoredInt("CurrencyAmount"), 0);
}

TEST_F(PlayerDataTest, TheLeagueIndexPersistsUnderItsStoredKey) {
  PlayerStats::Initialize(PlayerData::Stats());
  PlayerData::Instance().SetLeaderboardLeagueIndex(2);
  PlayerData::Instance().SetFirstLevelCompleted(true);
  PlayerStats::SaveDirtyStats();
  Relaunch();
  PlayerStats::Initialize(PlayerData::Stats());
  EXPECT_EQ(PlayerData::Instance().LeaderboardLeagueIndex(), 2);
  EXPECT_TRUE(PlayerData::Instance().FirstLevelCompleted());
  EXPECT_EQ(StoredInt("LeaderboardLeagueTypeIndex"), 2);
}

TEST_F(PlayerDataTest, PropertiesFailBeforeTheStoreStarts) {
  engine::LogCapture log;
  EXPECT_THROW(PlayerData::Instance().SetPlayerLevel(3), KeyNotFoundException);
  EXPECT_THROW((void)PlayerData::Instance().CurrencyAmount(), KeyNotFoundException);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[PlayerStats] : PlayerLevel does NOT exist in DefaultPlayerStats."));
}

// Values an edited or damaged store can hold. A value outside a stat's
// declared bounds loads clamped, with one warning naming the key, and the
// clamped value is what the store holds afterwards. ShovelPower and
// LeaderboardPosition are declared up to the int maximum, so their extreme
// values are within bounds: the load keeps them (what the game computes from
// them must saturate).
TEST_F(PlayerDataTest, StoredValuesOutsideTheDeclaredBoundsLoadClamped) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    const char* key;
    std::int32_t stored;
    std::int32_t loaded;
  };
  const Case cases[] = {
      {"PlayerLevel", kMin, 1},
      {"ShovelPower", 1000000000, 1000000000},
      {"CartPower", kMin, 3},
      {"LeaderboardPosition", kMax, kMax},
      {"IncomeFactor", -1000, 1},
      {"LeaderboardLeagueTypeIndex", -2, -1},
      {"CurrencyAmount", -1, 0},
  };
  for (const Case& c : cases) engine::ObscuredPrefs::SetInt(c.key, c.stored);
  engine::LogCapture log;
  PlayerStats::Initialize(PlayerData::Stats());
  std::size_t clampedCount = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(PlayerStats::Get<int>(c.key), c.loaded);
    EXPECT_EQ(StoredInt(c.key), c.loaded) << "the store keeps the loaded value";
    std::size_t warnings = 0;
    for (const auto& entry : log.OfType(engine::LogType::Warning))
      if (entry.message.find(std::string(" of ") + c.key + " is outside") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, c.stored == c.loaded ? 0u : 1u);
    clampedCount += c.stored == c.loaded ? 0 : 1;
  }
  EXPECT_EQ(log.OfType(engine::LogType::Warning).size(), clampedCount);
  EXPECT_TRUE(log.OfType(engine::LogType::Error).empty());

  log.Clear();
  Relaunch();
  PlayerStats::Initialize(PlayerData::Stats());
  EXPECT_TRUE(log.OfType(engine::LogType::Warning).empty()) << "said once, not at every start";
}

// Money stored as another type (text, a 64-bit number) is not read as 0 and
// then saved over: the load says which key, keeps the default and leaves the
// stored value alone until the stat is next changed.
TEST_F(PlayerDataTest, AValueOfTheWrongTypeIsAnErrorNamingItsKey) {
  struct Case {
    const char* name;
    void (*store)();
    const char* said;
  };
  const Case cases[] = {
      {"text", [] { engine::ObscuredPrefs::SetString("CurrencyAmount", "5000"); }, "stored as string, not as int"},
      {"a long", [] { engine::ObscuredPrefs::SetLong("CurrencyAmount", 5000); }, "stored as long, not as int"},
      {"a bool", [] { engine::ObscuredPrefs::SetBool("CurrencyAmount", true); }, "stored as bool, not as int"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.store();
    const auto before = engine::ObscuredPrefs::TypeOf("CurrencyAmount");
    engine::LogCapture log;
    PlayerStats::Initialize(PlayerData::Stats());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Value with Key CurrencyAmount is " + std::string(c.said)));
    EXPECT_EQ(log.OfType(engine::LogType::Error).size(), 1u);
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 0);
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 1) << "the rest of the table loads";
    world.RunFrames(2);  // the first periodic save
    EXPECT_EQ(engine::ObscuredPrefs::TypeOf("CurrencyAmount"), before) << "nothing saved over it";
    Relaunch();
  }
}

// Each world has its own tables and its own store state: a second world (a
// model viewer beside the game, a test beside its fixture) neither sees nor
// disturbs the first, and ends without taking anything of it.
TEST(PlayerDataWorldsTest, EachWorldHasItsOwnStatTables) {
  engine::Debug::SetConsoleOutput(false);
  engine::testing::TempDir dir;
  ASSERT_TRUE(engine::PlayerPrefs::Open(dir.File("prefs.sqlite")));
  {
    engine::World game;
    PlayerStats::Initialize(PlayerData::Stats());
    PlayerData::Instance().SetPlayerLevel(5);
    StatDictionary* gameTable = &PlayerData::Stats();
    {
      auto viewer = std::make_unique<engine::World>();
      engine::World::CurrentScope scope(*viewer);
      EXPECT_NE(&PlayerData::Stats(), gameTable);
      EXPECT_FALSE(PlayerStats::HasStat("PlayerLevel")) << "not initialised in this world";
      PlayerStats::Initialize(PlayerData::Stats());
      EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 1) << "the game's unsaved change is the game's";
      PlayerData::Instance().SetPlayerLevel(9);
    }
    EXPECT_EQ(&PlayerData::Stats(), gameTable);
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 5);
    game.RunFrames(2);  // the game's save loop runs on
    EXPECT_EQ(engine::ObscuredPrefs::GetInt("PlayerLevel"), 5);
  }
  engine::PlayerPrefs::Close();
  engine::Debug::SetConsoleOutput(true);
}

}  // namespace
}  // namespace vtx
