/*
 * Builds a Bullet sphere from the absolute radius and the largest absolute scale axis: radius 0.5
 * at scale (1, -3, 2) gives 1.5.
 */
#include "engine/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_body.h"

namespace engine {

void SphereCollider::SetRadius(float radius) {
  _radius = radius;
  ShapeChanged();
}

bool SphereCollider::BuildShape(ColliderShape& out, Vector3 scale, bool) {
  float s = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
  out.shape = std::make_unique<btSphereShape>(std::fabs(_radius) * s);
  return true;
}

}  // namespace engine
