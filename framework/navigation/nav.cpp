#include "framework/navigation/nav.h"

#include <chrono>

#include "engine/assets/type_info.h"
#include "engine/core/world.h"
#include "framework/navigation/content_types.h"

namespace VertexNavigation {
namespace {
template <class T>
T* Cached(engine::Ptr<T>& cache) {
  if (!cache) {
    engine::World* world = engine::World::Current();
    cache = world ? world->FindObjectOfType<T>() : nullptr;
  }
  return cache.Get();
}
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

VertexNavigation::PopupManager* Nav::Popup() { return Cached(_popup); }
VertexNavigation::PanelManager* Nav::Panel() { return Cached(_panel); }
VertexNavigation::OverlayManager* Nav::Overlay() { return Cached(_overlay); }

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
  if (now - _lastQuitRequested < std::chrono::milliseconds(1000)) {
    if (engine::World* world = panels->GetGameObject()->GetWorld()) world->RequestQuit();
  } else {
    _lastQuitRequested = now;
  }
}

void Nav::Reset() {
  _lastQuitRequested = vtx::DateTimeExtensions::MinValue();
  _popup.Reset();
  _panel.Reset();
  _overlay.Reset();
}

}  // namespace VertexNavigation
