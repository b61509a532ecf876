#include "game/player/shovel_deform_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/sculpt/sculptable_mesh.h"

namespace game {

void ShovelDeformController::Reflect(engine::TypeInfo<ShovelDeformController>& type) {
  type.Field("_layerMask", &ShovelDeformController::_layerMask);
  type.Field("_isActive", &ShovelDeformController::_isActive);
  type.Field("_brushSettings", &ShovelDeformController::_brushSettings);
}

void ShovelDeformController::Update() {
  if (!_isActive) return;
  engine::Transform* t = GetTransform();
  engine::Vector3 origin = t->Position();
  engine::Vector3 down = -t->Up();
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(origin, down, hit, 10.0f, _layerMask, engine::QueryTriggerInteraction::Ignore)) return;
  auto* sculpt = hit.transform ? hit.transform->GetGameObject()->GetComponent<engine::SculptableMesh>() : nullptr;
  if (!sculpt) return;
  // The sculptor's own ray finds the triangle the brush needs, on the mesh as
  // it is now (the collider may lag a frame behind the last stroke).
  if (_brushSettings && _brushSettings.Get() != sculpt) {
    sculpt->SetBrushSize(_brushSettings->BrushSize());
    sculpt->SetBrushStrength(_brushSettings->BrushStrength());
  }
  engine::SculptHit sculptHit;
  if (!sculpt->Raycast(origin, down, 10.0f, sculptHit)) return;
  sculpt->ApplyBrush(sculptHit, true);
}

}  // namespace game
