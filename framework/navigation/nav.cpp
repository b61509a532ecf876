#include "framework/navigation/nav.h"

#include "engine/core/debug.h"
#include "engine/core/world.h"

namespace vtx {

PanelManager* Nav::Panel() {
  if (!_panel) {
    if (auto* world = engine::World::Current()) _panel = world->FindObjectOfType<PanelManager>();
    if (!_panel) engine::Debug::LogError("Nav: there is no PanelManager in the scene.");
  }
  return _panel.Get();
}

}  // namespace vtx
