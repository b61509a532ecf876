#pragma once
// Inside engine/physics only: the Bullet side of colliders and bodies, and
// the conversions between the engine's math and Bullet's.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Collider;
class Mesh;
class Rigidbody;
class Transform;

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// The shape one collider contributes, built for one world scale.
struct ColliderShape {
  // A triangle mesh's tree when the shape does not own it (a copy of one
  // built before); declared first, so it goes after the shape.
  std::unique_ptr<btOptimizedBvh> bvh;
  std::unique_ptr<btCollisionShape> shape;
  Vector3 scale;  // the lossy scale it was built for
  // Triangle meshes keep their vertices here; the shape reads them in place,
  // so a mesh with the same triangles is refitted instead of rebuilt.
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> triangles;
  // The contact triangles over the same vertices, and their tree (empty
  // when bodies meet the mesh's own triangles).
  std::vector<int> contactIndices;
  std::unique_ptr<btTriangleIndexVertexArray> contactTriangles;
  std::unique_ptr<btOptimizedBvh> contactBvh;
  const Mesh* mesh = nullptr;
  std::uint64_t meshVersion = 0;
  bool concave = false;
  // Compound members on child objects: the collider transform's version
  // when its place in the body was last taken.
  std::uint64_t memberVersion = 0;
};

enum class BodyKind {
  Rigid,    // a Rigidbody with its solid colliders as one compound
  Static,   // one solid collider with no body above it
  Trigger,  // one trigger collider, moving with its attached body if it has one
};

struct PhysicsBody {
  BodyKind kind = BodyKind::Static;
  Rigidbody* rigidbody = nullptr;  // Rigid: the owner; Trigger: the attached body or null
  Collider* collider = nullptr;    // Static, Trigger
  std::vector<Collider*> members;  // Rigid: compound children in order
  Transform* transform = nullptr;  // what places it
  std::unique_ptr<btCollisionObject> object;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionShape> empty;  // a body with no solid collider
  btVector3 centerOfMass{0, 0, 0};  // in the body object's space
  btTransform previous = btTransform::getIdentity();  // pose before the last step
  btTransform current = btTransform::getIdentity();   // and after it
  btVector3 velocityBeforeStep{0, 0, 0};
  std::uint64_t version = 0;  // the transform's version last read or written
  Vector3 localPosition;
  Quaternion localRotation;
  Vector3 scale;
  int layer = 0;
  bool inWorld = false;
  bool kinematic = false;
  bool interpolate = false;
  bool wasActive = true;
  bool rebuild = false;
  bool direct = false;
  bool moved = false;   // kinematic and attached trigger objects: moved by the last sync
  int stillSteps = 0;   // and steps since they last moved  // the one member's shape is the body's shape, without the compound
  bool gone = false;  // its object is being destroyed: out of the simulation, silent

  btRigidBody* Rigid() const { return static_cast<btRigidBody*>(object.get()); }
};

}  // namespace engine
