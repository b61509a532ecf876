#pragma once
// PlayerData: the game's typed facade over the stat store. It declares the
// game's persisted stats with their defaults and bounds (Stats, handed to
// PlayerStats::Initialize by the game flow) and offers one property per stat,
// so game code never handles stat keys or types. Nothing is cached here: a
// value read right after a write is the clamped value the stat holds.
//
// Code that wants change notification takes the stat itself from Stats() by
// key after PlayerStats::Initialize and subscribes to its Changed event.
#include <cstdint>
#include <string_view>

#include "framework/stats/stat_dictionary.h"

namespace vtx {

class PlayerData {
 public:
  // The keys of the game's stats.
  struct StatKeys {
    static constexpr std::string_view CurrencyAmount = "CurrencyAmount";
    static constexpr std::string_view PlayerLevel = "PlayerLevel";
    static constexpr std::string_view Vibration = "Vibration";
    static constexpr std::string_view FirstLevelCompleted = "FirstLevelCompleted";
    static constexpr std::string_view LeaderboardLeagueTypeIndex = "LeaderboardLeagueTypeIndex";
    static constexpr std::string_view LeaderboardPosition = "LeaderboardPosition";
    static constexpr std::string_view ShovelPower = "ShovelPower";
    static constexpr std::string_view CartPower = "CartPower";
    static constexpr std::string_view IncomeFactor = "IncomeFactor";
    static constexpr std::string_view ShovelUpgradeCount = "ShovelUpgradeCount";
    static constexpr std::string_view CartUpgradeCount = "CartUpgradeCount";
  };

  static PlayerData& Instance();
  // The default stats, in declaration order: the current context's table,
  // filled on first use.
  static StatDictionary& Stats();
  // Empty: the game keeps no temporary stats.
  static StatDictionary& TmpStats();

  std::int32_t CurrencyAmount() const;
  void SetCurrencyAmount(std::int32_t value);
  std::int32_t PlayerLevel() const;
  void SetPlayerLevel(std::int32_t value);
  bool FirstLevelCompleted() const;
  void SetFirstLevelCompleted(bool value);
  bool Vibration() const;
  void SetVibration(bool value);
  // Stored under "LeaderboardLeagueTypeIndex".
  std::int32_t LeaderboardLeagueIndex() const;
  void SetLeaderboardLeagueIndex(std::int32_t value);
  std::int32_t LeaderboardPosition() const;
  void SetLeaderboardPosition(std::int32_t value);
  std::int32_t ShovelPower() const;
  void SetShovelPower(std::int32_t value);
  std::int32_t CartPower() const;
  void SetCartPower(std::int32_t value);
  std::int32_t IncomeFactor() const;
  void SetIncomeFactor(std::int32_t value);
  std::int32_t ShovelUpgradeCount() const;
  void SetShovelUpgradeCount(std::int32_t value);
  std::int32_t CartUpgradeCount() const;
  void SetCartUpgradeCount(std::int32_t value);

 private:
  PlayerData() = default;
  static void FillDefaults(StatDictionary& stats);
};

}  // namespace vtx
