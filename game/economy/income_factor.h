#pragma once
// The income factor as the game uses it. Its stored value has a lower bound
// of 1, but a damaged store or the debug options can hand over anything: a
// factor below 1 would make a won level's reward and the income upgrade's
// price negative, taking money from the player for winning and paying them
// for buying. Below 1 it counts as 1.
#include <algorithm>

#include "framework/stats/player_data.h"

namespace game {

inline int IncomeFactorInUse() { return std::max(1, vtx::PlayerData::Instance().IncomeFactor()); }

}  // namespace game
