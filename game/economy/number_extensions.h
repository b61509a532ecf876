#pragma once

namespace game {

class NumberExtensions {
 public:
  NumberExtensions() = delete;

  // Between the smaller and the larger edge, whichever order they come in.
  static float Clamp(float value, float edge1, float edge2) {
    const float low = edge1 < edge2 ? edge1 : edge2;
    const float high = edge1 < edge2 ? edge2 : edge1;
    if (value < low) return low;
    if (value > high) return high;
    return value;
  }
};

}  // namespace game
