#pragma once
// Bounds: an axis-aligned box (a mesh's in its own space, or a renderer's in
// the world's).
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace engine {

struct Bounds {
  Vector3 min, max;

  Vector3 Center() const { return (min + max) * 0.5f; }
  // The box around this one carried by `m` (an affine matrix): the centre
  // moves with it, the half extents take the absolute of its rotation and
  // scale, so the box stays tight under rotation.
  Bounds Transformed(const Matrix4x4& m) const {
    Vector3 c = m.MultiplyPoint3x4(Center());
    Vector3 e = (max - min) * 0.5f;
    Vector3 r{std::fabs(m.At(0, 0)) * e.x + std::fabs(m.At(0, 1)) * e.y + std::fabs(m.At(0, 2)) * e.z,
              std::fabs(m.At(1, 0)) * e.x + std::fabs(m.At(1, 1)) * e.y + std::fabs(m.At(1, 2)) * e.z,
              std::fabs(m.At(2, 0)) * e.x + std::fabs(m.At(2, 1)) * e.y + std::fabs(m.At(2, 2)) * e.z};
    return {c - r, c + r};
  }
};

}  // namespace engine
