#pragma once
// InGamePanel: the panel shown while a level runs.
#include "engine/core/event.h"
#include "framework/navigation/panel_view.h"

namespace game {

class InGamePanel : public VertexNavigation::PanelView {
 public:
  // No operation of the panel raises it; the game flow listens all the same.
  static inline engine::Event<bool> LevelRestarted;
};

}  // namespace game
