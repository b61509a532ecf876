#include "game/screens/game_back_button.h"

#include "engine/assets/type_info.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/overlay_manager.h"
#include "framework/navigation/panel_manager.h"
#include "framework/navigation/popup_manager.h"
#include "framework/navigation/popup_view.h"
#include "game/screens/game_over_panel.h"

namespace game {

void GameBackButton::Reflect(engine::TypeInfo<GameBackButton>& type) {
  type.Method("HandleBack", &GameBackButton::BackPressed);
}

void GameBackButton::HandleBack() {
  // An overlay sits above everything and waits for its own answer.
  if (VertexNavigation::OverlayManager* overlays = VertexNavigation::Nav::Overlay())
    if (overlays->ActiveOverlayView() != nullptr) return;
  if (VertexNavigation::PopupManager* popups = VertexNavigation::Nav::Popup()) {
    if (VertexNavigation::PopupView* popup = popups->ActivePopupView()) {
      // A popup without a close button (a required update) keeps its own way on.
      if (popup->CloseButton) popups->Close();
      return;
    }
  }
  VertexNavigation::PanelManager* panels = VertexNavigation::Nav::Panel();
  auto* over = panels ? dynamic_cast<GameOverPanel*>(panels->ActiveView()) : nullptr;
  if (over) over->ClaimByBackButton();
}

}  // namespace game
