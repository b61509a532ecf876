#pragma once
// The physics layers the game's objects sit on. The level templates give the
// ground's and the player's triggers' (tools/make_levels.py, which must agree);
// fragments take theirs when they are given bodies.
namespace game {

inline constexpr int kGroundLayer = 8;
// The character, the shovel holder and the soil ball: they listen for the
// finish, obstacles and items, never for the ground they pass over.
inline constexpr int kPlayerTriggerLayer = 9;
// The pieces of a burst soil ball or a broken shovel: they land on the ground
// and knock one another about, but no trigger of the player listens for them.
inline constexpr int kFragmentLayer = 10;

// Keeps apart the layers whose pairs nothing needs; the layer matrix is the
// process's, so once at boot is enough.
void SetPhysicsLayers();

}  // namespace game
