#pragma once
// RewardClaim: what the debug players do on the game-over panel. Once the
// claim button has been ready for a short pause, it taps the button through
// the event system, as a player's finger would: the panel pays the reward
// with its flying coins and then hands control back to the flow. The pause
// starts again with each opening.
//
// An update-required popup asks for a person who goes to the store: nothing
// an unattended player can do. The first frame it shows, one error says so
// and the run is asked to quit (the application then exits with a failure).
namespace engine {
class World;
}

namespace game {

class RewardClaim {
 public:
  explicit RewardClaim(float claimSeconds) : _claimSeconds(claimSeconds) {}

  // Called each frame with the game time.
  void Update(engine::World& world, float now);

  // Whether the update-required popup was met (the quit has been asked for).
  bool UpdateRequired() const { return _updateRequired; }

 private:
  float _claimSeconds;
  float _readySince = -1;
  bool _updateRequired = false;
};

}  // namespace game
