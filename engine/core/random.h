#pragma once
// The engine's seedable random numbers (xorshift128). One stream for the whole
// program, as game code expects; tests seed it with InitState.
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class Random {
 public:
  static void InitState(std::uint32_t seed);
  // Uniform integer in [minInclusive, maxExclusive); min when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Uniform float in [min, max], both ends included.
  static float Range(float minInclusive, float maxInclusive);
  static float Value();  // [0, 1]
  static Vector3 InsideUnitSphere();
  static Vector3 OnUnitSphere();
  static Vector2 InsideUnitCircle();

  static std::uint32_t NextUInt();
};

}  // namespace engine
