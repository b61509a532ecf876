#pragma once

namespace game {

// Registers with the asset layer every component type that the game's scenes
// and level templates name. The executable and the scenario tests call it
// once before loading a scene.
void RegisterGameComponents();

}  // namespace game
