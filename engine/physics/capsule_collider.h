#pragma once
// CapsuleCollider: a capsule of `radius` and total `height` (caps included)
// along the axis `direction` (0 = x, 1 = y, 2 = z) through the center.
#include "engine/physics/collider.h"

namespace engine {

class CapsuleCollider : public Collider {
 public:
  float Radius() const { return _radius; }
  void SetRadius(float radius);
  float Height() const { return _height; }
  void SetHeight(float height);
  int Direction() const { return _direction; }
  void SetDirection(int axis);

  template <class T>
  static void Reflect(T& t) {
    t.template Base<Collider>();
    t.Property("radius", &CapsuleCollider::Radius, &CapsuleCollider::SetRadius);
    t.Property("height", &CapsuleCollider::Height, &CapsuleCollider::SetHeight);
    t.Property("direction", &CapsuleCollider::Direction, &CapsuleCollider::SetDirection);
  }

  bool BuildShape(ColliderShape& out, Vector3 scale, bool convex) override;

 private:
  float _radius = 0.5f;
  float _height = 2.0f;
  int _direction = 1;
};

}  // namespace engine
