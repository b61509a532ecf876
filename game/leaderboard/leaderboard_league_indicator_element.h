#pragma once
// LeaderboardLeagueIndicatorElement: one league's cup in the table's header:
// grey while locked, gold once passed, gold in a lit frame for the league
// the player is in.
#include <string>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "game/leaderboard/league_data.h"

namespace engine {
class Image;
}

namespace game {

class LeaderboardLeagueIndicatorElement : public engine::Behaviour {
 public:
  std::string LeagueName;  // for the scene's own use

  void SetState(LeagueIndicatorState state);
  LeagueIndicatorState State() const { return _state; }

  static void Reflect(engine::TypeInfo<LeaderboardLeagueIndicatorElement>& t);

 private:
  engine::Ptr<engine::Image> _background;
  engine::Ptr<engine::Image> _outerFrame;
  engine::Ptr<engine::Image> _disabledCupImage;
  engine::Ptr<engine::Image> _enabledCupImage;
  LeagueIndicatorState _state = LeagueIndicatorState::Locked;
};

}  // namespace game
