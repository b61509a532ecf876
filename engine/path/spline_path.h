#pragma once
// SplinePath: a track laid in a level, a smooth curve through points given in
// its object's space. Followers read it in world space, so a level turned or
// moved carries its track along. Distances are measured in the path's own
// space; a path laid without scale (as levels lay them) measures in world
// units.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/path/spline.h"

namespace engine {

class SplinePath : public Behaviour {
 public:
  const std::vector<Vector3>& Points() const { return _points; }
  // A path of fewer than two distinct points is reported once, naming its
  // object, and then has no length: its followers stay where they are.
  void SetPoints(std::vector<Vector3> points);

  bool IsValid() const { return Curve().IsValid(); }
  float Length() const { return Curve().Length(); }
  const Spline& Curve() const;

  Vector3 PositionAt(float distance) const;
  // Unit tangent in world space.
  Vector3 TangentAt(float distance) const;
  // World position and unit tangent at once.
  void Sample(float distance, Vector3& position, Vector3& tangent) const;
  // The world direction that followers keep as their up.
  Vector3 Up() const;

  // Reports a faulty path on the level's first frame, not when it first
  // moves (and not before code that adds a path has given it its points).
  void Start() override { Curve(); }

  template <class T>
  static void Reflect(T& t) {
    t.Property("points", &SplinePath::Points, &SplinePath::SetPoints);
  }

 private:
  std::vector<Vector3> _points;
  mutable Spline _curve;
  mutable bool _built = false;
};

}  // namespace engine
