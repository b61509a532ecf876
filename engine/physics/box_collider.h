#pragma once
// BoxCollider: a box of `size` around the collider's center.
#include "engine/physics/collider.h"

namespace engine {

class BoxCollider : public Collider {
 public:
  Vector3 Size() const { return _size; }
  void SetSize(Vector3 size);

  template <class T>
  static void Reflect(T& t) {
    t.template Base<Collider>();
    t.Property("size", &BoxCollider::Size, &BoxCollider::SetSize);
  }

  bool BuildShape(ColliderShape& out, Vector3 scale, bool convex) override;

 private:
  Vector3 _size = Vector3::One();
};

}  // namespace engine
