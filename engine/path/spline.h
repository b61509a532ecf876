#pragma once
// Spline: a smooth curve through authored points (centripetal Catmull-Rom,
// which neither overshoots into loops nor cusps where the points are unevenly
// spaced), read by distance along the curve through an arc-length table, so
// that moving a fixed distance per second is a fixed speed wherever the points
// lie.
#include <cstddef>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Spline {
 public:
  Spline() = default;
  explicit Spline(std::vector<Vector3> points) { SetPoints(std::move(points)); }

  // Points closer than a ten-thousandth of a unit to the one before are one
  // point: the curve cannot pass through the same place twice in a row.
  void SetPoints(std::vector<Vector3> points);
  // The points the curve passes through, repeats dropped.
  const std::vector<Vector3>& Points() const { return _points; }
  // At least two distinct points: a curve with a length.
  bool IsValid() const { return _points.size() >= 2; }

  float Length() const { return _cumulative.empty() ? 0.0f : _cumulative.back(); }
  // The distance along the curve at which it passes through Points()[index].
  float KnotDistance(std::size_t index) const;
  // Position and unit tangent at a distance, clamped to [0, Length()]. An
  // invalid curve answers its only point (or the origin) and +z.
  Vector3 PointAt(float distance) const;
  Vector3 TangentAt(float distance) const;
  // Both at once, for the price of one lookup.
  void Sample(float distance, Vector3& point, Vector3& tangent) const;

 private:
  // Segment i runs from point i to point i + 1: ((a u + b) u + c) u + d for
  // u in [0, 1].
  struct Cubic {
    Vector3 a, b, c, d;
  };
  Cubic MakeCubic(std::size_t segment) const;
  Vector3 Evaluate(std::size_t segment, float u) const;
  Vector3 Control(std::ptrdiff_t index) const;
  void Locate(float distance, std::size_t& segment, float& u) const;

  static constexpr int kSamplesPerSegment = 32;
  std::vector<Vector3> _points;
  std::vector<Cubic> _cubics;
  std::vector<float> _cumulative;  // arc length at each sample, kSamplesPerSegment per segment plus the last
};

}  // namespace engine
