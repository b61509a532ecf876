/*
 * Sizes a ball collider from the vertices of each drawn piece and adds a body with fixed mass and
 * drag. Pieces done by an earlier call are skipped, so repeated calls add nothing twice.
 */
#include "game/digging/fragments.h"

#include <algorithm>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "game/digging/physics_layers.h"

namespace game {

void GiveFragmentsBodies(engine::GameObject* fractured) {
  if (!fractured) return;
  std::vector<engine::MeshFilter*> pieces;
  fractured->CollectInChildren(pieces, true);
  for (engine::MeshFilter* piece : pieces) {
    engine::GameObject* go = piece->GetGameObject();
    if (go->GetComponent<engine::Rigidbody>()) continue;
    // Before its body is made: the layer keeps it from the player's triggers.
    go->SetLayer(kFragmentLayer);
    // The floor gives a piece with no mesh or no vertices a collider too, of radius 0.012. A
    // farthest vertex at 0.5 from the piece's origin gives 0.3.
    float far = 0.02f;
    if (const auto& mesh = piece->SharedMesh())
      for (const auto& p : mesh->positions) far = std::max(far, p.Magnitude());
    auto* collider = go->AddComponent<engine::SphereCollider>();
    collider->SetRadius(far * 0.6f);
    auto* body = go->AddComponent<engine::Rigidbody>();
    body->SetMass(1.5f);
    body->SetDrag(0.3f);
  }
}

}  // namespace game
