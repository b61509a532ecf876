#include "game/debug/reward_claim.h"

#include <memory>

#include "engine/core/world.h"
#include "framework/navigation/panel_manager.h"
#include "game/screens/game_over_panel_params.h"

namespace game {

void RewardClaim::Update(engine::World& world, float now) {
  auto* panel = world.FindObjectOfType<VertexNavigation::PanelManager>();
  auto params = panel ? std::dynamic_pointer_cast<GameOverPanelParams>(panel->ActiveParams()) : nullptr;
  if (!params) {
    _panelSeenAt = -1;
    return;
  }
  if (_panelSeenAt < 0) _panelSeenAt = now;
  if (now - _panelSeenAt >= _claimSeconds) {
    _panelSeenAt = -1;
    auto done = std::move(params->OnCompleted);
    params->OnCompleted = nullptr;  // the panel calls it once
    if (done) done();
  }
}

}  // namespace game
