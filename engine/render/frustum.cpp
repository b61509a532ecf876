#include "engine/render/frustum.h"

#include <cmath>

namespace engine {

namespace {
// Boxes this close outside a plane still count as inside: the GPU's own
// rounding at the volume's edge must not meet a box that culling dropped.
constexpr float kMargin = 1e-3f;
}  // namespace

Frustum::Frustum(const Matrix4x4& m) {
  // A point is inside when -w <= x, y, z <= w in clip space: each plane is the
  // last row plus or minus one of the others.
  auto row = [&](int r) { return Vector4{m.At(r, 0), m.At(r, 1), m.At(r, 2), m.At(r, 3)}; };
  const Vector4 w = row(3);
  for (int i = 0; i < 6; ++i) {
    Vector4 r = row(i / 2);
    float s = i % 2 == 0 ? 1.0f : -1.0f;
    Vector4 p{w.x + s * r.x, w.y + s * r.y, w.z + s * r.z, w.w + s * r.w};
    float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (length <= 0) length = 1;
    _planes[static_cast<std::size_t>(i)] = {{p.x / length, p.y / length, p.z / length}, p.w / length};
  }
}

bool Frustum::Intersects(const Bounds& box) const {
  for (const Plane& p : _planes) {
    // The corner farthest along the plane's normal: if even it is outside,
    // the whole box is.
    Vector3 far{p.normal.x >= 0 ? box.max.x : box.min.x, p.normal.y >= 0 ? box.max.y : box.min.y,
                p.normal.z >= 0 ? box.max.z : box.min.z};
    if (Vector3::Dot(p.normal, far) + p.distance < -kMargin) return false;
  }
  return true;
}

}  // namespace engine
