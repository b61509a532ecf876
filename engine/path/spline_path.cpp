/*
 * Builds the curve from the authored points when it is first needed and turns its answers from the
 * object's space into world space. SetPoints just marks the curve stale; the next read through
 * Curve() rebuilds it and reports a path with too few points.
 */
#include "engine/path/spline_path.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace engine {

namespace {
// "Level_A/Track": enough to find the object in the level's data.
std::string HierarchyName(const Transform* t) {
  std::string name = t->Name();
  for (const Transform* p = t->Parent(); p; p = p->Parent()) name = p->Name() + "/" + name;
  return name;
}
}  // namespace

void SplinePath::SetPoints(std::vector<Vector3> points) {
  _points = std::move(points);
  _built = false;
}

const Spline& SplinePath::Curve() const {
  if (!_built) {
    // Set before the validity check, so that a faulty path is logged once per SetPoints and not on
    // every read.
    _built = true;
    _curve.SetPoints(_points);
    if (!_curve.IsValid())
      Debug::LogError("SplinePath on '" + HierarchyName(GetTransform()) + "': a path needs at least two distinct points, it has " +
                      std::to_string(_curve.Points().size()) + "; its followers stay where they are");
  }
  return _curve;
}

Vector3 SplinePath::PositionAt(float distance) const { return GetTransform()->TransformPoint(Curve().PointAt(distance)); }

Vector3 SplinePath::TangentAt(float distance) const {
  Vector3 position, tangent;
  Sample(distance, position, tangent);
  return tangent;
}

void SplinePath::Sample(float distance, Vector3& position, Vector3& tangent) const {
  Vector3 p, t;
  Curve().Sample(distance, p, t);
  const Matrix4x4& toWorld = GetTransform()->LocalToWorldMatrix();
  position = toWorld.MultiplyPoint3x4(p);
  // Scale in the transform changes the tangent's length, so it is normalised again.
  tangent = toWorld.MultiplyVector(t).Normalized();
  // A zero scale leaves no direction at all; followers still need one to face.
  if (tangent == Vector3::Zero()) tangent = GetTransform()->Forward();
}

Vector3 SplinePath::Up() const { return GetTransform()->Up(); }

}  // namespace engine
