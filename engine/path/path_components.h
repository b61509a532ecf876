#pragma once
// Registers SplinePath and PathFollower (with their configured fields, the
// methods data may bind and the follower's end modes "Stop" and "Loop") with
// the asset system. The application calls it once before loading scenes;
// calling it again is harmless.
namespace engine {

void RegisterPathComponents();

}  // namespace engine
