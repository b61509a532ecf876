/*
 * Checks that a Spline is measured by distance travelled and passes through its points. Each test
 * builds a spline from literal points, asks for positions and tangents at distances along it, and
 * compares them with known geometry: a straight line, the input points, or the chord between two
 * nearby samples. The last test covers inputs with fewer than two distinct points, and repeats
 * within a longer list.
 */
#include "engine/path/spline.h"
#include "engine/path/path_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

using engine::testing_support::ExpectNear;

TEST(SplineTest, StraightPointsGiveTheStraightLine) {
  // Unevenly spaced on purpose: the distance must not follow the spacing.
  Spline s({{0, 0, 0}, {0, 0, 2}, {0, 0, 20}});
  ASSERT_TRUE(s.IsValid());
  EXPECT_NEAR(s.Length(), 20, 1e-3f);
  for (float d : {0.0f, 1.0f, 5.5f, 13.0f, 20.0f}) {
    ExpectNear(s.PointAt(d), {0, 0, d});
    ExpectNear(s.TangentAt(d), {0, 0, 1});
  }
}

TEST(SplineTest, PassesThroughEveryPointAndClampsBeyondTheEnds) {
  const std::vector<Vector3> points{{0, 0, 0}, {4, 0, 6}, {-3, 1, 12}, {0, 0, 25}, {10, 0, 30}};
  Spline s(points);
  for (std::size_t i = 0; i < points.size(); ++i) ExpectNear(s.PointAt(s.KnotDistance(i)), points[i]);
  EXPECT_EQ(s.KnotDistance(0), 0);
  EXPECT_NEAR(s.KnotDistance(points.size() - 1), s.Length(), 1e-4f);
  float chords = 0;
  for (std::size_t i = 1; i < points.size(); ++i) chords += Vector3::Distance(points[i - 1], points[i]);
  EXPECT_GE(s.Length(), chords) << "a curve through the points is no shorter than the straight lines between them";
  // The chords add up to about 41.04, so the length must stay below about 49.25; a curve that
  // swings wide between its points fails here.
  EXPECT_LT(s.Length(), chords * 1.2f);
  ExpectNear(s.PointAt(-5), points.front());
  ExpectNear(s.PointAt(s.Length() + 5), points.back());
}

TEST(SplineTest, EqualStepsOfDistanceAreEqualStepsAlongTheCurve) {
  // A winding track with short and long gaps between its points: what the
  // arc-length table is for.
  Spline s({{0, 0, 0}, {1, 0, 1}, {1, 0, 10}, {-8, 0, 12}, {-8, 0, 13}, {0, 0, 30}});
  const float step = 0.25f;
  // Both samples must lie on the curve: PointAt clamps past the end, which would shorten the last
  // chord beyond the 2% tolerance.
  for (float d = 0; d + step <= s.Length(); d += step) {
    float chord = Vector3::Distance(s.PointAt(d), s.PointAt(d + step));
    EXPECT_NEAR(chord, step, step * 0.02f) << "at " << d;
    // The tangent points where the curve goes next.
    Vector3 ahead = (s.PointAt(d + 0.01f) - s.PointAt(d)).Normalized();
    EXPECT_GT(Vector3::Dot(ahead, s.TangentAt(d)), 0.99f) << "at " << d;
    EXPECT_NEAR(s.TangentAt(d).Magnitude(), 1, 1e-4f);
  }
}

TEST(SplineTest, TooFewPointsHaveNoLength) {
  struct Case {
    std::vector<Vector3> points;
    Vector3 answer;
  };
  const Case cases[] = {
      {{}, {0, 0, 0}},
      {{{1, 2, 3}}, {1, 2, 3}},
      {{{1, 2, 3}, {1, 2, 3.00001f}}, {1, 2, 3}},  // a repeat is not a second point
  };
  for (const auto& c : cases) {
    Spline s(c.points);
    EXPECT_FALSE(s.IsValid());
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.PointAt(3), c.answer);
    EXPECT_EQ(s.TangentAt(3), Vector3::Forward());
  }
  // Five points collapse to three (z = 0, 5, 10), so distance 5 below lands on the point given
  // twice, where a zero-length segment could yield NaN.
  Spline repeats({{0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 10}});
  EXPECT_EQ(repeats.Points().size(), 3u);
  EXPECT_NEAR(repeats.Length(), 10, 1e-3f);
  EXPECT_FALSE(std::isnan(repeats.PointAt(5).z));
}

}  // namespace
