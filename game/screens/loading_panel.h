#pragma once
// LoadingPanel: the panel shown while the game starts.
#include "framework/navigation/panel_view.h"

namespace game {

class LoadingPanel : public VertexNavigation::PanelView {};

}  // namespace game
