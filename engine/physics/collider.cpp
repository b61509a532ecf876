/*
 * Ties a collider's lifecycle and settings to its world's PhysicsScene. Enabling registers it, and
 * disabling or destroying removes it. While _scene is set, setting changes are passed on to that
 * scene; otherwise they are only stored.
 */
#include "engine/physics/collider.h"

#include "engine/assets/type_info.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_scene.h"
#include "engine/physics/rigidbody.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() {
  // OnDisable clears _scene, so this removes only a collider that is still registered.
  if (_scene) _scene->RemoveCollider(this);
}

void Collider::OnEnable() {
  if (_scene) return;
  _scene = &PhysicsScene::For(*GetGameObject()->GetWorld());
  _scene->AddCollider(this);
}

void Collider::OnDisable() {
  if (!_scene) return;
  PhysicsScene* scene = _scene;
  _scene = nullptr;
  scene->RemoveCollider(this);
}

Rigidbody* Collider::AttachedRigidbody() const {
  // Pending scene work runs first, because _attached is kept by the simulation and may lag behind
  // recent changes.
  if (_scene) _scene->Flush();
  return _attached;
}

void Collider::SetIsTrigger(bool isTrigger) {
  if (_isTrigger == isTrigger) return;
  _isTrigger = isTrigger;
  ShapeChanged();
}

void Collider::SetCenter(Vector3 center) {
  _center = center;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  // Reset even without a scene, so new settings that fail to build are reported again.
  _reported = false;
  if (_scene) _scene->ColliderChanged(this);
}

void Collider::ReportMissingShape(const char* what) {
  if (_reported) return;
  _reported = true;
  Debug::LogError(ComponentRegistry::ShortName(typeid(*this)) + " on '" + Name() + "' " + what +
                  ": it collides with nothing");
}

}  // namespace engine
