#pragma once
// Scene data for physics: registers Rigidbody, BoxCollider, SphereCollider,
// CapsuleCollider and MeshCollider with their configured fields, and the
// names of the rigid-body enumerations. The application calls it once before
// loading scenes, after the render layer's registration (a mesh collider's
// "mesh" reads a mesh by name through the render layer's loader); calling it
// again is harmless.
//
//   {"type": "Rigidbody", "mass": 2, "drag": 0.1, "angularDrag": 0.05, "useGravity": true,
//    "isKinematic": false, "constraints": "FreezeRotation", "interpolation": "Interpolate"}
//   {"type": "BoxCollider", "isTrigger": false, "center": [0, 0.5, 0], "size": [1, 1, 1]}
//   {"type": "SphereCollider", "radius": 0.5}
//   {"type": "CapsuleCollider", "radius": 0.5, "height": 2, "direction": 1}
//   {"type": "MeshCollider", "mesh": "Plane", "convex": false}
// "constraints" also takes a number, the flags added up (FreezePositionX = 2 ...
// FreezeRotationZ = 64).
namespace engine {

void RegisterPhysicsComponents();

}  // namespace engine
