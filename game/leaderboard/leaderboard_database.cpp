#include "game/leaderboard/leaderboard_database.h"

#include "engine/core/random.h"

namespace game {

void LeaderboardDatabase::Reflect(engine::TypeInfo<LeaderboardDatabase>& t) {
  t.Field("_countryFlagsContainer", &LeaderboardDatabase::_countryFlagsContainer);
}

std::string LeaderboardDatabase::GetName(bool isPlayer) const {
  if (isPlayer) return "YOU";
  return std::string(names[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(names.size())))]);
}

std::shared_ptr<engine::Sprite> LeaderboardDatabase::GetFlag(bool isPlayer) const {
  // Without a container (scene data left it out) the rows show no flag
  // rather than stopping the table.
  if (!_countryFlagsContainer) return nullptr;
  if (isPlayer) return _countryFlagsContainer->GetFlag("row");
  return _countryFlagsContainer->GetFlag(_countryFlagsContainer->GetRandomCountryCode());
}

}  // namespace game
