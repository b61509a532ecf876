#pragma once
// GameOverPanel: the panel shown after a level, which pays its reward. Its
// content is still to come; the flow opens it with GameOverPanelParams and
// the player (or the debug player) leaves it through their OnCompleted.
#include "framework/navigation/panel_view.h"

namespace game {

class GameOverPanel : public VertexNavigation::PanelView {};

}  // namespace game
