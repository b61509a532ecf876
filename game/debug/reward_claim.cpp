/*
 * Each call checks for the update-required popup first, then needs the active panel, its params
 * and its claim button all at once before it counts the pause and taps. The pause and the popup
 * latch are the only state kept between calls, so one object has to live across the frames of a
 * run.
 */
#include "game/debug/reward_claim.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/rect_transform.h"
#include "engine/core/debug.h"
#include "framework/navigation/panel_manager.h"
#include "framework/navigation/popup_manager.h"
#include "game/screens/common_ui_controller.h"
#include "game/screens/game_over_panel.h"
#include "game/screens/game_over_panel_params.h"

namespace game {
namespace {

// A finger of its own, apart from the one the bot digs with.
constexpr int kClaimFinger = 1;

}  // namespace

void RewardClaim::Update(engine::World& world, float now) {
  // Latched: frames that still run after the quit request neither log nor ask again.
  if (_updateRequired) return;
  auto* popups = world.FindObjectOfType<VertexNavigation::PopupManager>();
  if (popups && popups->CompareActiveContentType(CommonUiController::UpdateRequiredPopupType)) {
    _updateRequired = true;
    engine::Debug::LogError(
        "The server requires a newer version of the game (the update-required popup is open): an unattended run "
        "cannot go on and stops.");
    world.RequestQuit();
    return;
  }
  auto* manager = world.FindObjectOfType<VertexNavigation::PanelManager>();
  // The casts give null for other screens, so those count as not ready.
  auto params = manager ? std::dynamic_pointer_cast<GameOverPanelParams>(manager->ActiveParams()) : nullptr;
  auto* panel = manager ? dynamic_cast<GameOverPanel*>(manager->ActiveView()) : nullptr;
  engine::Button* claim = panel ? panel->ClaimButton() : nullptr;
  const bool ready = params && claim && claim->GetGameObject()->ActiveInHierarchy() && claim->Interactable();
  if (!ready) {
    _readySince = -1;
    return;
  }
  // A negative value means no pause is running, so `now` must not be negative. With a pause of 1.5
  // and a button first ready at 10.0, a call at 11.0 returns below and one at 11.5 taps.
  if (_readySince < 0) _readySince = now;
  if (now - _readySince < _claimSeconds) return;
  auto* rect = dynamic_cast<engine::RectTransform*>(claim->GetTransform());
  if (!rect) return;
  const engine::Rect r = rect->WorldRect();
  const engine::Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
  engine::PointerInput::Down(kClaimFinger, centre);
  engine::PointerInput::Up(kClaimFinger, centre);
  // A tap that lands takes the button away; one that did not (something
  // covered it) is tried again after another pause.
  _readySince = -1;
}

}  // namespace game
