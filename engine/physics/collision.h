#pragma once
// Collision: what OnCollisionEnter and OnCollisionExit tell a behaviour about
// the other side of a contact between two solid colliders.
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
  Vector3 point;
  Vector3 normal;  // pointing from the other collider towards this one
  float separation = 0;  // negative while the two overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

class Collision {
 public:
  Collider* collider = nullptr;    // the other side's collider
  Rigidbody* rigidbody = nullptr;  // the other side's body, if any
  GameObject* gameObject = nullptr;  // the other side's body object, else its collider's
  Transform* transform = nullptr;
  // This side's velocity minus the other's, before the step that made the contact.
  Vector3 relativeVelocity;
  // The total impulse the contact applied to resolve it.
  Vector3 impulse;
  std::vector<ContactPoint> contacts;
};

}  // namespace engine
