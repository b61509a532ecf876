/*
 * Turns off contact between the player's trigger layer and two others; the ground and fragment
 * layers still meet each other.
 */
#include "game/digging/physics_layers.h"

#include "engine/physics/physics.h"

namespace game {

void SetPhysicsLayers() {
  engine::Physics::IgnoreLayerCollision(kPlayerTriggerLayer, kGroundLayer);
  engine::Physics::IgnoreLayerCollision(kPlayerTriggerLayer, kFragmentLayer);
}

}  // namespace game
