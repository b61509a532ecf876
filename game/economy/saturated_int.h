#pragma once
// The game's counters (money, level, rank, powers) are 32-bit ints, and the
// debug options and a damaged store can put them at the top of their range.
// Sums and products are worked out in 64 bits and stop at the ends of the
// int range instead of wrapping: a wrapped level or price turns negative and
// the stat store then clamps it to its minimum, losing the player's progress.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace game {

constexpr int SaturatedInt(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace game
