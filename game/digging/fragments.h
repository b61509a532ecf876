#pragma once
// The pre-broken models are drawn pieces; a burst makes each piece a body of
// its own the first time it is shown, so that it can be thrown.
namespace engine {
class GameObject;
}

namespace game {

// Gives every drawn piece under `fractured` without a rigid body one, with a
// ball collider about the size of the piece. Pieces that have one keep it.
void GiveFragmentsBodies(engine::GameObject* fractured);

}  // namespace game
