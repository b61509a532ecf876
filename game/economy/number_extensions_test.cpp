/*
 * Checks that Clamp gives the same result with its edges swapped, for values inside, below and
 * above the range, and that equal edges leave just one value.
 */
#include "game/economy/number_extensions.h"

#include <gtest/gtest.h>

namespace game {
namespace {

TEST(NumberExtensionsTest, ClampAcceptsEdgesInEitherOrder) {
  struct Case {
    float value, edge1, edge2, expected;
  };
  const Case cases[] = {
      {5, 0, 10, 5}, {5, 10, 0, 5},   {-1, 0, 10, 0}, {-1, 10, 0, 0},
      {11, 0, 10, 10}, {11, 10, 0, 10}, {3, 2, 2, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberExtensions::Clamp(c.value, c.edge1, c.edge2), c.expected)
        << c.value << " in " << c.edge1 << ".." << c.edge2;
  }
}

}  // namespace
}  // namespace game
