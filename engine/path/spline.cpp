#include "engine/path/spline.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kMinSpacing = 1e-4f;

// Knot spacing of the centripetal parametrisation: the square root of the
// chord length.
float KnotStep(Vector3 a, Vector3 b) { return std::max(std::sqrt(Vector3::Distance(a, b)), 1e-4f); }
}  // namespace

void Spline::SetPoints(std::vector<Vector3> points) {
  _points.clear();
  for (const Vector3& p : points)
    if (_points.empty() || Vector3::Distance(_points.back(), p) > kMinSpacing) _points.push_back(p);
  _cumulative.clear();
  _cubics.clear();
  if (!IsValid()) return;
  const std::size_t segments = _points.size() - 1;
  for (std::size_t s = 0; s < segments; ++s) _cubics.push_back(MakeCubic(s));
  _cumulative.reserve(segments * kSamplesPerSegment + 1);
  _cumulative.push_back(0);
  Vector3 previous = _points.front();
  for (std::size_t s = 0; s < segments; ++s)
    for (int k = 1; k <= kSamplesPerSegment; ++k) {
      Vector3 p = k == kSamplesPerSegment ? _points[s + 1]
                                          : Evaluate(s, static_cast<float>(k) / kSamplesPerSegment);
      _cumulative.push_back(_cumulative.back() + Vector3::Distance(previous, p));
      previous = p;
    }
}

Vector3 Spline::Control(std::ptrdiff_t index) const {
  const auto n = static_cast<std::ptrdiff_t>(_points.size());
  // Beyond the ends, the mirror of the neighbour: the curve leaves its first
  // point and reaches its last heading along the end chord.
  if (index < 0) return _points[0] * 2 - _points[1];
  if (index >= n) return _points[n - 1] * 2 - _points[n - 2];
  return _points[static_cast<std::size_t>(index)];
}

Spline::Cubic Spline::MakeCubic(std::size_t segment) const {
  const auto i = static_cast<std::ptrdiff_t>(segment);
  const Vector3 p0 = Control(i - 1), p1 = Control(i), p2 = Control(i + 1), p3 = Control(i + 2);
  const float d01 = KnotStep(p0, p1), d12 = KnotStep(p1, p2), d23 = KnotStep(p2, p3);
  // The centripetal curve's end tangents, scaled to the segment's own
  // parameter; with them the segment is one cubic (Hermite form), which is
  // cheap to evaluate again and again.
  const Vector3 m1 = ((p1 - p0) / d01 - (p2 - p0) / (d01 + d12) + (p2 - p1) / d12) * d12;
  const Vector3 m2 = ((p2 - p1) / d12 - (p3 - p1) / (d12 + d23) + (p3 - p2) / d23) * d12;
  return {p1 * 2 - p2 * 2 + m1 + m2, p1 * -3 + p2 * 3 - m1 * 2 - m2, m1, p1};
}

Vector3 Spline::Evaluate(std::size_t segment, float u) const {
  const Cubic& c = _cubics[segment];
  return ((c.a * u + c.b) * u + c.c) * u + c.d;
}

void Spline::Locate(float distance, std::size_t& segment, float& u) const {
  distance = Mathf::Clamp(distance, 0.0f, Length());
  // The first sample at or beyond the distance; the answer lies between it
  // and the one before, both inside one segment.
  auto it = std::lower_bound(_cumulative.begin() + 1, _cumulative.end() - 1, distance);
  const auto k = static_cast<std::size_t>(it - _cumulative.begin());
  segment = (k - 1) / kSamplesPerSegment;
  const float step = 1.0f / kSamplesPerSegment;
  const float ua = static_cast<float>((k - 1) % kSamplesPerSegment) * step;
  const float target = distance - _cumulative[k - 1], span = _cumulative[k] - _cumulative[k - 1];
  if (span <= 0 || target <= 0) {
    u = ua;
    return;
  }
  // The parameter does not run at a steady speed even inside one sample, so
  // a straight proportion is off by a few thousandths: a few steps of false
  // position on the chord from the sample (the arc over so short a stretch).
  const Vector3 from = Evaluate(segment, ua);
  float lo = ua, hi = ua + step, sLo = 0, sHi = span;
  u = ua + step * Mathf::Clamp01(target / span);
  for (int i = 0; i < 4; ++i) {
    const float s = Vector3::Distance(from, Evaluate(segment, u));
    if (std::fabs(s - target) < 1e-5f) break;
    if (s < target) lo = u, sLo = s;
    else hi = u, sHi = s;
    if (sHi - sLo <= 0) break;
    u = lo + (hi - lo) * (target - sLo) / (sHi - sLo);
  }
  u = Mathf::Clamp01(u);
}

float Spline::KnotDistance(std::size_t index) const {
  if (!IsValid()) return 0;
  return _cumulative[std::min(index, _points.size() - 1) * kSamplesPerSegment];
}

Vector3 Spline::PointAt(float distance) const {
  Vector3 point, tangent;
  Sample(distance, point, tangent);
  return point;
}

Vector3 Spline::TangentAt(float distance) const {
  Vector3 point, tangent;
  Sample(distance, point, tangent);
  return tangent;
}

void Spline::Sample(float distance, Vector3& point, Vector3& tangent) const {
  if (!IsValid()) {
    point = _points.empty() ? Vector3::Zero() : _points.front();
    tangent = Vector3::Forward();
    return;
  }
  std::size_t segment;
  float u;
  Locate(distance, segment, u);
  const Cubic& c = _cubics[segment];
  point = ((c.a * u + c.b) * u + c.c) * u + c.d;
  Vector3 d = (c.a * (3 * u) + c.b * 2) * u + c.c;
  if (d.SqrMagnitude() < 1e-12f) d = _points[segment + 1] - _points[segment];
  tangent = d.Normalized();
}

}  // namespace engine
