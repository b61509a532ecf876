/*
 * Checks the handedness and order of rotations, matrix inversion, LookRotation and colour parsing
 * against hand-worked values, within a tolerance where floats round.
 */
#include "engine/core/math.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(MathTest, EulerRotationsAreLeftHandedYUp) {
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right());
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down());
  ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up());
  // z first, then x, then y.
  Quaternion q = Quaternion::Euler(30, 60, 45);
  // Spells out the product Euler() must form, the rightmost turn acting first.
  Quaternion manual = Quaternion::Euler(0, 60, 0) * Quaternion::Euler(30, 0, 0) * Quaternion::Euler(0, 0, 45);
  ExpectNear(q * Vector3{1, 2, 3}, manual * Vector3{1, 2, 3});
  // Compares rotated vectors, not angles, since different angles can describe the same rotation.
  ExpectNear(Quaternion::Euler(q.EulerAngles()) * Vector3{1, 2, 3}, q * Vector3{1, 2, 3});
}

TEST(MathTest, MatricesInvertAndLookRotationFaces) {
  // Unequal scales and a translation make Inverse() do more than a transpose would.
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
  ExpectNear((m.Inverse() * m).MultiplyPoint({5, 6, 7}), {5, 6, 7});
  ExpectNear(Quaternion::LookRotation({1, 0, 1}) * Vector3::Forward(), Vector3{1, 0, 1}.Normalized());
  Color c;
  EXPECT_TRUE(Color::FromHtml("#FF8000", c));
  EXPECT_NEAR(c.g, 128 / 255.0f, 1e-6);
  // The first text fails on the digit G, the next on its length.
  EXPECT_FALSE(Color::FromHtml("#GG0000", c));
  EXPECT_FALSE(Color::FromHtml("FF0000", c));
}
