#pragma once
// Collider: a shape of its object for the physics simulation. The colliders
// on an object with a Rigidbody and on its children (up to the next body) move
// with that body, as one compound shape; a collider with no body above it is
// static. A trigger collider does not push anything: it reports
// OnTriggerEnter/OnTriggerExit for every collider it overlaps, when at least
// one of the two belongs to a body (kinematic included).
//
// A behaviour only so that it has the enabled flag and the lifecycle: a
// disabled or destroyed collider leaves the simulation at once.
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {

class PhysicsScene;
class Rigidbody;
struct ColliderShape;
struct PhysicsBody;

class Collider : public Behaviour {
 public:
  ~Collider() override;

  bool IsTrigger() const { return _isTrigger; }
  void SetIsTrigger(bool isTrigger);
  // Offset of the shape from the object's origin, in the object's space.
  Vector3 Center() const { return _center; }
  void SetCenter(Vector3 center);

  // The body this collider moves with; null for a static collider.
  Rigidbody* AttachedRigidbody() const;

  template <class T>
  static void Reflect(T& t) {
    t.Property("isTrigger", &Collider::IsTrigger, &Collider::SetIsTrigger);
    t.Property("center", &Collider::Center, &Collider::SetCenter);
  }

  void OnEnable() override;
  void OnDisable() override;

  // The simulation's side: builds the shape for the given world scale; false
  // (after one console error naming the object) when there is nothing to
  // build. `convex` asks for a shape a moving body can carry.
  virtual bool BuildShape(ColliderShape& out, Vector3 scale, bool convex) = 0;
  // True when the shape must be built again before the next step (a mesh
  // that changed).
  virtual bool ShapeOutdated(const ColliderShape&) const { return false; }
  // True when building an outdated static shape again for `scale` keeps the
  // shape object and changes it in place (a mesh's vertices moved): it then
  // stays in the simulation, its pairs and their contacts with it.
  virtual bool RefitsInPlace(const ColliderShape&, Vector3 /*scale*/) const { return false; }

 protected:
  Collider();
  // Tells the simulation that the shape's settings changed.
  void ShapeChanged();
  // One error per collider until its settings change.
  void ReportMissingShape(const char* what);

 private:
  friend class PhysicsScene;
  bool _isTrigger = false;
  Vector3 _center;
  bool _reported = false;

  // Kept by the simulation.
  PhysicsScene* _scene = nullptr;
  PhysicsBody* _body = nullptr;      // the body whose shape holds this collider
  Rigidbody* _attached = nullptr;    // the body it moves with
  std::unique_ptr<ColliderShape> _shape;
  int _childIndex = -1;              // in the body's compound
  bool _dirty = false;               // waits in the scene's list to be placed again
};

}  // namespace engine
