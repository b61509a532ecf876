/*
 * Makes the table's five behaviour types and the flag container's loader known to the engine, so
 * that scene data and assets naming them can be loaded.
 */
#include "game/leaderboard/leaderboard_components.h"

#include "engine/assets/resources.h"
#include "engine/assets/type_info.h"
#include "game/leaderboard/country_flags_container.h"
#include "game/leaderboard/leaderboard_competitor_element.h"
#include "game/leaderboard/leaderboard_competitors_frame.h"
#include "game/leaderboard/leaderboard_database.h"
#include "game/leaderboard/leaderboard_league_indicator_element.h"
#include "game/leaderboard/leaderboard_table_element.h"

namespace game {

void RegisterLeaderboardComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<LeaderboardDatabase>();
  ComponentRegistry::Register<LeaderboardLeagueIndicatorElement>();
  ComponentRegistry::Register<LeaderboardCompetitorElement>();
  ComponentRegistry::Register<LeaderboardCompetitorsFrame>();
  ComponentRegistry::Register<LeaderboardTableElement>();
  // The loader is added only if none is registered for this type, so a repeated call keeps the
  // existing one; the component registrations above run on each call.
  if (!engine::AssetLoaders::Has(typeid(CountryFlagsContainer)))
    engine::AssetLoaders::Register<CountryFlagsContainer>(&CountryFlagsContainer::Load);
}

}  // namespace game
