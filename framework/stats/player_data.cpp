/*
 * Declares the game's default stats and forwards each typed property to PlayerStats under that
 * stat's key. The tables live in the current Context, so the one PlayerData instance serves every
 * world and holds no values itself. Stats() builds the default table on first use;
 * PlayerStats::Initialize must then receive it before a property is read or written, or the call
 * throws KeyNotFoundException. A write changes the stat in memory and reaches the store with a
 * later save.
 */
#include "framework/stats/player_data.h"

#include <limits>
#include <string>

#include "framework/runtime/vtx_context.h"
#include "framework/stats/bool_stat.h"
#include "framework/stats/int_stat.h"
#include "framework/stats/player_stats.h"

namespace vtx {

namespace {
// Shared upper bound of the int stats, so in practice only their minimums clamp.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
}

PlayerData& PlayerData::Instance() {
  static PlayerData instance;
  return instance;
}

namespace {
// The tables of a context: a new world starts from the defaults.
struct PlayerDataState {
  StatDictionary stats;
  StatDictionary tmpStats;
  // Set once the defaults are in stats, so that later calls return the same table with its current
  // values.
  bool filled = false;
};
}  // namespace

StatDictionary& PlayerData::Stats() {
  auto& state = Context::Current().Get<PlayerDataState>();
  if (!state.filled) {
    // Set before the fill, so a nested call to Stats() would return the table instead of filling
    // it again.
    state.filled = true;
    FillDefaults(state.stats);
  }
  return state.stats;
}

// Nothing is filled in here, and asking for this table does not fill the other one.
StatDictionary& PlayerData::TmpStats() { return Context::Current().Get<PlayerDataState>().tmpStats; }

void PlayerData::FillDefaults(StatDictionary& stats) {
  // Every int stat starts at its minimum.
  stats.Emplace<IntStat>(std::string(StatKeys::CurrencyAmount), 0, kMax);
  // The arguments after the key are the minimum, which is also the starting value, and the
  // maximum. A write of -99 therefore reads back as 1.
  stats.Emplace<IntStat>(std::string(StatKeys::PlayerLevel), 1, kMax);
  stats.Emplace<BoolStat>(std::string(StatKeys::FirstLevelCompleted), false);
  // A bool stat takes only its starting value, as it has no bounds to clamp to.
  stats.Emplace<BoolStat>(std::string(StatKeys::Vibration), true);
  // The minimum lies below zero, so a fresh table reads -1 here and a stored -2 loads as -1.
  stats.Emplace<IntStat>(std::string(StatKeys::LeaderboardLeagueTypeIndex), -1, kMax);
  stats.Emplace<IntStat>(std::string(StatKeys::LeaderboardPosition), 1, kMax);
  stats.Emplace<IntStat>(std::string(StatKeys::ShovelPower), 3, kMax);
  stats.Emplace<IntStat>(std::string(StatKeys::CartPower), 3, kMax);
  stats.Emplace<IntStat>(std::string(StatKeys::IncomeFactor), 1, kMax);
  stats.Emplace<IntStat>(std::string(StatKeys::ShovelUpgradeCount), 0, kMax);
  stats.Emplace<IntStat>(std::string(StatKeys::CartUpgradeCount), 0, kMax);
}

std::int32_t PlayerData::CurrencyAmount() const { return PlayerStats::Get<std::int32_t>(StatKeys::CurrencyAmount); }
// The stat may hold something other than the value passed: -100 is clamped to 0. Read the property
// back if the result matters.
void PlayerData::SetCurrencyAmount(std::int32_t value) { PlayerStats::Set<std::int32_t>(StatKeys::CurrencyAmount, value); }
std::int32_t PlayerData::PlayerLevel() const { return PlayerStats::Get<std::int32_t>(StatKeys::PlayerLevel); }
void PlayerData::SetPlayerLevel(std::int32_t value) { PlayerStats::Set<std::int32_t>(StatKeys::PlayerLevel, value); }
bool PlayerData::FirstLevelCompleted() const { return PlayerStats::Get<bool>(StatKeys::FirstLevelCompleted); }
void PlayerData::SetFirstLevelCompleted(bool value) { PlayerStats::Set<bool>(StatKeys::FirstLevelCompleted, value); }
bool PlayerData::Vibration() const { return PlayerStats::Get<bool>(StatKeys::Vibration); }
void PlayerData::SetVibration(bool value) { PlayerStats::Set<bool>(StatKeys::Vibration, value); }
std::int32_t PlayerData::LeaderboardLeagueIndex() const {
  // The key differs from the property's name. Saved values sit under this key, so changing it
  // would leave them unread.
  return PlayerStats::Get<std::int32_t>(StatKeys::LeaderboardLeagueTypeIndex);
}
void PlayerData::SetLeaderboardLeagueIndex(std::int32_t value) {
  PlayerStats::Set<std::int32_t>(StatKeys::LeaderboardLeagueTypeIndex, value);
}
std::int32_t PlayerData::LeaderboardPosition() const {
  return PlayerStats::Get<std::int32_t>(StatKeys::LeaderboardPosition);
}
void PlayerData::SetLeaderboardPosition(std::int32_t value) {
  PlayerStats::Set<std::int32_t>(StatKeys::LeaderboardPosition, value);
}
// Values up to the int maximum are within bounds and are returned as they are, so callers that add
// to or multiply this must guard against overflow.
std::int32_t PlayerData::ShovelPower() const { return PlayerStats::Get<std::int32_t>(StatKeys::ShovelPower); }
void PlayerData::SetShovelPower(std::int32_t value) { PlayerStats::Set<std::int32_t>(StatKeys::ShovelPower, value); }
std::int32_t PlayerData::CartPower() const { return PlayerStats::Get<std::int32_t>(StatKeys::CartPower); }
void PlayerData::SetCartPower(std::int32_t value) { PlayerStats::Set<std::int32_t>(StatKeys::CartPower, value); }
std::int32_t PlayerData::IncomeFactor() const { return PlayerStats::Get<std::int32_t>(StatKeys::IncomeFactor); }
void PlayerData::SetIncomeFactor(std::int32_t value) { PlayerStats::Set<std::int32_t>(StatKeys::IncomeFactor, value); }
std::int32_t PlayerData::ShovelUpgradeCount() const {
  return PlayerStats::Get<std::int32_t>(StatKeys::ShovelUpgradeCount);
}
void PlayerData::SetShovelUpgradeCount(std::int32_t value) {
  PlayerStats::Set<std::int32_t>(StatKeys::ShovelUpgradeCount, value);
}
std::int32_t PlayerData::CartUpgradeCount() const { return PlayerStats::Get<std::int32_t>(StatKeys::CartUpgradeCount); }
// The type argument must go with the stat class chosen in FillDefaults: std::int32_t for IntStat,
// bool for BoolStat.
void PlayerData::SetCartUpgradeCount(std::int32_t value) {
  PlayerStats::Set<std::int32_t>(StatKeys::CartUpgradeCount, value);
}

}  // namespace vtx
