/*
 * Sizes a Bullet capsule from a radius, a total height and an axis: the setters store values and
 * report them through ShapeChanged, and BuildShape combines them with the scale it is given.
 */
#include "engine/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/physics/physics_body.h"

namespace engine {

void CapsuleCollider::SetRadius(float radius) {
  _radius = radius;
  ShapeChanged();
}
void CapsuleCollider::SetHeight(float height) {
  _height = height;
  ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
  // BuildShape indexes a three-element array with _direction, so a bad axis is refused before it
  // is stored.
  if (axis < 0 || axis > 2) {
    Debug::LogError("CapsuleCollider on '" + Name() + "': direction " + std::to_string(axis) +
                    " is not an axis (0 = x, 1 = y, 2 = z); it stays " + std::to_string(_direction));
    return;
  }
  _direction = axis;
  ShapeChanged();
}

bool CapsuleCollider::BuildShape(ColliderShape& out, Vector3 scale, bool) {
  float s[3] = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  float along = s[_direction];
  // The cross-section stays round, so the larger of the two other scales sets the radius. With the
  // defaults and scale (2, 3, 1), radius is 0.5 * 2 = 1 and straight is 2 * 3 - 2 = 4.
  float across = std::max(s[(_direction + 1) % 3], s[(_direction + 2) % 3]);
  float radius = std::fabs(_radius) * across;
  // Bullet's height is the straight part between the two caps.
  float straight = std::max(0.0f, std::fabs(_height) * along - 2 * radius);
  switch (_direction) {
    case 0: out.shape = std::make_unique<btCapsuleShapeX>(radius, straight); break;
    case 2: out.shape = std::make_unique<btCapsuleShapeZ>(radius, straight); break;
    default: out.shape = std::make_unique<btCapsuleShape>(radius, straight); break;
  }
  return true;
}

}  // namespace engine
