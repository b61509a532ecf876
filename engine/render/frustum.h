#pragma once
// Frustum: the six planes of a camera's view volume, taken from its
// view-projection matrix (GL clip space), to tell boxes that cannot show from
// those that may.
#include <array>

#include "engine/core/math.h"
#include "engine/render/bounds.h"

namespace engine {

class Frustum {
 public:
  explicit Frustum(const Matrix4x4& viewProjection);
  // False only when the box lies wholly outside one plane: a box across a
  // corner outside the volume still counts as visible (drawing it costs a
  // little, hiding a visible one would be wrong).
  bool Intersects(const Bounds& box) const;

 private:
  struct Plane {
    Vector3 normal;  // towards the inside, unit length
    float distance;
  };
  std::array<Plane, 6> _planes;
};

}  // namespace engine
