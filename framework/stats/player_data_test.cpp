#include "framework/stats/player_data.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vtx
