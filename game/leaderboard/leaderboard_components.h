#pragma once
// Registers the league table's component types and the flag container's
// asset loader with the asset layer; the game calls it with its other
// registrations, the tests before loading the table's template.
namespace game {

void RegisterLeaderboardComponents();

}  // namespace game
