#pragma once
// What the path tests share.
#include <gtest/gtest.h>

#include "engine/core/math.h"

namespace engine::testing_support {

inline void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace engine::testing_support
