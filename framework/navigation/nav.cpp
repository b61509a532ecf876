/*
 * Finds the scene's managers on demand and turns the back button into a navigation step. The
 * accessors and the button share one NavState per context, which holds the cached managers and the
 * time of the last quit request. A press looks at the popups first and then at the active panel,
 * which decides between going to the main menu and asking the world to quit.
 */
#include "framework/navigation/nav.h"

#include <chrono>

#include "engine/assets/type_info.h"
#include "engine/core/world.h"
#include "framework/navigation/content_types.h"
#include "framework/runtime/vtx_context.h"

namespace VertexNavigation {
namespace {
template <class T>
T* Cached(engine::Ptr<T>& cache) {
  // A failed search is not remembered: with no world or no such manager the cache stays null, and
  // the next call searches again.
  if (!cache) {
    engine::World* world = engine::World::Current();
    cache = world ? world->FindObjectOfType<T>() : nullptr;
  }
  return cache.Get();
}
NavState& State() { return vtx::Context::Current().Get<NavState>(); }
}  // namespace

void KivNavigation::Reflect(engine::TypeInfo<KivNavigation>& t) {
  t.Field("PanelManager", &KivNavigation::PanelManager);
  t.Field("PopupManager", &KivNavigation::PopupManager);
  t.Field("OverlayManager", &KivNavigation::OverlayManager);
}

void Nav::Reflect(engine::TypeInfo<Nav>& t) {
  t.Base<KivNavigation>();
  t.Method("HandleEscapeButton", &Nav::EscapeButtonPressed);
}

VertexNavigation::PopupManager* Nav::Popup() { return Cached(State().popup); }
VertexNavigation::PanelManager* Nav::Panel() { return Cached(State().panel); }
VertexNavigation::OverlayManager* Nav::Overlay() { return Cached(State().overlay); }

void Nav::HandleEscapeButton() {
  if (VertexNavigation::PopupManager* popups = Popup()) {
    PopupView* popup = popups->ActivePopupView();
    if (popup != nullptr && popup->CloseButton) popups->Close();
  }
  VertexNavigation::PanelManager* panels = Panel();
  ContentBase* panel = panels ? panels->ActiveView() : nullptr;
  if (panel == nullptr) return;
  if (panel->ContentType != CommonContentTypes::MainMenuPanel) {
    panels->ChangePanel(CommonContentTypes::MainMenuPanel);
    return;
  }
  vtx::DateTime now = vtx::DateTimeExtensions::UtcNow();
  vtx::DateTime& lastQuitRequested = State().lastQuitRequested;
  // A press 400 ms after the stored one quits; one after exactly 1000 ms does not, and becomes the
  // new first press.
  if (now - lastQuitRequested < std::chrono::milliseconds(1000)) {
    if (engine::World* world = panels->GetGameObject()->GetWorld()) world->RequestQuit();
  } else {
    lastQuitRequested = now;
  }
}

}  // namespace VertexNavigation
