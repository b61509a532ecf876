#pragma once
// AutoPlay: plays the level cycle without a player, for the headless runner
// and soak runs. Each level is ended after a set time of game time with the
// chosen result, and the game-over panel is left after a short pause, as a
// player claiming the reward would.
#include <string>

#include "engine/core/behaviour.h"
#include "game/debug/reward_claim.h"

namespace game {

class AutoPlay : public engine::Behaviour {
 public:
  enum class Result { Won, Lost, Alternate };

  AutoPlay(Result result, float levelSeconds, float claimSeconds = 1.0f)
      : _result(result), _levelSeconds(levelSeconds), _claim(claimSeconds) {}

  static bool ParseResult(const std::string& text, Result& out);

  void Update() override;

  int LevelsEnded() const { return _levelsEnded; }
  // The run met the update-required popup and was asked to quit.
  bool StoppedForUpdate() const { return _claim.UpdateRequired(); }

 private:
  bool NextResult();

  Result _result;
  float _levelSeconds;
  engine::Ptr<engine::Behaviour> _timedLevel;  // the level object being timed
  float _levelStartedAt = 0;
  RewardClaim _claim;
  int _levelsEnded = 0;
  bool _alternateWon = false;
};

}  // namespace game
