#pragma once
// SphereCollider: a sphere of `radius` around the collider's center; the
// largest axis of the object's scale scales it.
#include "engine/physics/collider.h"

namespace engine {

class SphereCollider : public Collider {
 public:
  float Radius() const { return _radius; }
  void SetRadius(float radius);

  template <class T>
  static void Reflect(T& t) {
    t.template Base<Collider>();
    t.Property("radius", &SphereCollider::Radius, &SphereCollider::SetRadius);
  }

  bool BuildShape(ColliderShape& out, Vector3 scale, bool convex) override;

 private:
  float _radius = 0.5f;
};

}  // namespace engine
