#pragma once
// BotPlayer: plays the levels as a simple player would, through the same
// touches a finger makes. It presses while collectibles lie ahead of the
// soil ball and lets go before a rock reaches it, and leaves the game-over
// panel after a short pause.
#include <vector>

#include "engine/core/behaviour.h"
#include "game/debug/reward_claim.h"

namespace game {

class DhLevelBehaviour;
class InGameController;
class ObstacleBehaviour;
class PlayerBehaviour;

class BotPlayer : public engine::Behaviour {
 public:
  explicit BotPlayer(float claimSeconds = 1.0f) : _claim(claimSeconds) {}

  void Update() override;

  bool Pressed() const { return _pressed; }
  // The run met the update-required popup and was asked to quit.
  bool StoppedForUpdate() const { return _claim.UpdateRequired(); }

 private:
  void Press();
  void Release();

  PlayerBehaviour* FindPlayer();
  InGameController* FindController();
  const std::vector<engine::Ptr<ObstacleBehaviour>>& ObstaclesOf(DhLevelBehaviour* level);

  // Found once and kept while they last: a walk over the world's objects
  // every frame would cost more than the rest of the bot's frame.
  engine::Ptr<PlayerBehaviour> _player;
  engine::Ptr<InGameController> _controller;
  engine::Ptr<DhLevelBehaviour> _obstaclesOf;
  std::vector<engine::Ptr<ObstacleBehaviour>> _obstacles;
  bool _pressed = false;
  float _pressedAt = 0;
  RewardClaim _claim;
};

}  // namespace game
