#pragma once
// Nav: every part of the game's way to the scene's three navigation managers,
// and the device's back button. Scene data wires the button to
// HandleEscapeButton (a BackButton component calling it on the Nav object).
#include "framework/navigation/kiv_navigation.h"
#include "framework/navigation/overlay_manager.h"
#include "framework/navigation/panel_manager.h"
#include "framework/navigation/popup_manager.h"
#include "framework/runtime/date_time_extensions.h"

namespace VertexNavigation {

class Nav : public KivNavigation {
 public:
  static void Reflect(engine::TypeInfo<Nav>& t);

  // The scene's one manager of each kind, found on first use and again once
  // the cached one has been destroyed; null when the scene has none.
  static VertexNavigation::PopupManager* Popup();
  static VertexNavigation::PanelManager* Panel();
  static VertexNavigation::OverlayManager* Overlay();

  // The back button: closes a popup that has a close button; away from the
  // main menu goes to it; on the main menu, a second press within a second
  // quits.
  static void HandleEscapeButton();

 private:
  // What scene data binds: data calls methods on components.
  void EscapeButtonPressed() { HandleEscapeButton(); }
};

// Nav's state in a context: the managers found, the last quit request.
struct NavState {
  vtx::DateTime lastQuitRequested = vtx::DateTimeExtensions::MinValue();
  engine::Ptr<VertexNavigation::PopupManager> popup;
  engine::Ptr<VertexNavigation::PanelManager> panel;
  engine::Ptr<VertexNavigation::OverlayManager> overlay;
};

}  // namespace VertexNavigation
