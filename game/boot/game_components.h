#pragma once

namespace game {

// Registers with the asset layer every component type that the game's scenes
// and level templates name. The executable and the scenario tests call it
// once before loading a scene.
void RegisterGameComponents();

// Puts back every static of the game and the framework it uses (events,
// gates, registries, the stat table), so that a test or a second world starts
// as a fresh run would.
void ResetGameStatics();

}  // namespace game
