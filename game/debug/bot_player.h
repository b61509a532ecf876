#pragma once
// BotPlayer: plays the levels as a simple player would, through the same
// touches a finger makes. It presses while collectibles lie ahead of the
// soil ball and lets go before a rock reaches it, and leaves the game-over
// panel after a short pause.
#include "engine/core/behaviour.h"
#include "game/debug/reward_claim.h"

namespace game {

class BotPlayer : public engine::Behaviour {
 public:
  explicit BotPlayer(float claimSeconds = 1.0f) : _claim(claimSeconds) {}

  void Update() override;

  bool Pressed() const { return _pressed; }

 private:
  void Press();
  void Release();

  bool _pressed = false;
  float _pressedAt = 0;
  RewardClaim _claim;
};

}  // namespace game
