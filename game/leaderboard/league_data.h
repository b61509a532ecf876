#pragma once
// One league of the table: its name (the header shows it followed by
// " LEAGUE"), its size (a player entering it starts at this rank) and the
// range, both ends included, of places gained per level.
#include <string>

#include "engine/assets/type_info.h"

namespace game {

struct LeagueData {
  std::string LeagueName;
  int PlayerCount = 2;
  int MINProgressAmount = 1;
  int MAXProgressAmount = 1;

  static void Reflect(engine::TypeInfo<LeagueData>& t) {
    t.Field("LeagueName", &LeagueData::LeagueName);
    t.Field("PlayerCount", &LeagueData::PlayerCount);
    t.Field("MINProgressAmount", &LeagueData::MINProgressAmount);
    t.Field("MAXProgressAmount", &LeagueData::MAXProgressAmount);
  }
  bool operator==(const LeagueData&) const = default;
};

enum class LeagueIndicatorState { Locked = 0, Current = 1, Passed = 2 };

}  // namespace game
