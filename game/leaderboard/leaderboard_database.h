#pragma once
// LeaderboardDatabase: where the rows of the league table take their names
// and flags. There are no real opponents: a competitor is a random name from
// a fixed list with a random country's flag; the player is "YOU" with the
// player's own flag.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/render/texture.h"
#include "game/leaderboard/country_flags_container.h"

namespace game {

class LeaderboardDatabase : public engine::Behaviour {
 public:
  static constexpr std::array<std::string_view, 20> names = {
      "Luke",   "Marianna", "Wilson", "Annabel",    "Marshall", "Dawson", "Anderson", "Jake",    "Ainsley", "Jacqueline",
      "Pierre", "Princess", "Ireland", "Sam",       "Maximo",   "David",  "Hannah",   "Kristin", "Lia",     "Christine"};

  std::string GetName(bool isPlayer) const;
  std::shared_ptr<engine::Sprite> GetFlag(bool isPlayer) const;

  const std::shared_ptr<CountryFlagsContainer>& FlagsContainer() const { return _countryFlagsContainer; }
  void SetFlagsContainer(std::shared_ptr<CountryFlagsContainer> container) {
    _countryFlagsContainer = std::move(container);
  }

  static void Reflect(engine::TypeInfo<LeaderboardDatabase>& t);

 private:
  std::shared_ptr<CountryFlagsContainer> _countryFlagsContainer;
};

}  // namespace game
