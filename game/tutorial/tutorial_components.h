#pragma once

namespace game {

// Registers the hint views, their controller and the fake cursor with the
// asset layer, and the names of TutorialType for scene data.
void RegisterTutorialComponents();

}  // namespace game
