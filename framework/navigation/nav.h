#pragma once
// Nav: the game's way to the navigation managers of the loaded scene.
#include "engine/core/behaviour.h"
#include "framework/navigation/panel_manager.h"

namespace vtx {

class Nav {
 public:
  // The scene's panel manager, found and cached on first use (and again once
  // the cached one has been destroyed); null, with an error, if there is none.
  static PanelManager* Panel();

 private:
  static inline engine::Ptr<PanelManager> _panel;
};

}  // namespace vtx
