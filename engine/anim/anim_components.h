#pragma once
// Scene data for the animation layer: registers Animator and RigLayer with
// their configured fields, and the loader of animation clips
// ("Models/Character#run", an animation of a glTF model). The application
// calls it once before loading scenes; calling it again is harmless.
namespace engine {

void RegisterAnimComponents();

}  // namespace engine
