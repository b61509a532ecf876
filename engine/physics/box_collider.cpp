#include "engine/physics/box_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_body.h"

namespace engine {

void BoxCollider::SetSize(Vector3 size) {
  _size = size;
  ShapeChanged();
}

bool BoxCollider::BuildShape(ColliderShape& out, Vector3 scale, bool) {
  Vector3 half = Vector3::Scale(_size, scale) * 0.5f;
  btVector3 extents(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z));
  // Bullet keeps a margin inside the box; a thinner box than twice the
  // margin would grow, so the margin shrinks with it.
  btScalar smallest = std::min(extents.x(), std::min(extents.y(), extents.z()));
  auto box = std::make_unique<btBoxShape>(extents);
  box->setMargin(std::min<btScalar>(0.04f, smallest * 0.5f));
  out.shape = std::move(box);
  return true;
}

}  // namespace engine
