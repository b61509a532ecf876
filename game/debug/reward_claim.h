#pragma once
// RewardClaim: what the debug players do on the game-over panel. Once the panel
// has been open for a short pause, it calls the panel's completion, as a player
// claiming the reward would; the pause starts again with each opening.
namespace engine {
class World;
}

namespace game {

class RewardClaim {
 public:
  explicit RewardClaim(float claimSeconds) : _claimSeconds(claimSeconds) {}

  // Called each frame with the game time.
  void Update(engine::World& world, float now);

 private:
  float _claimSeconds;
  float _panelSeenAt = -1;
};

}  // namespace game
