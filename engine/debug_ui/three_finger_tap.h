#pragma once
// ThreeFingerTap: the touch gesture that opens and closes the console: three
// fingers down together and lifted again quickly, without sliding. Fed the
// platform's finger events with their times; a fourth finger, a slide or a
// slow lift spoils the gesture until every finger is up.
#include <cstdint>
#include <map>

#include "engine/core/math.h"

namespace engine {

class ThreeFingerTap {
 public:
  static constexpr double MaxSeconds = 0.5;  // first finger down to last finger up
  static constexpr float MaxSlide = 0.05f;   // of the screen's size, per finger

  void Down(std::int64_t finger, Vector2 normalizedPosition, double seconds);
  void Move(std::int64_t finger, Vector2 normalizedPosition);
  // True when this lift completes the gesture.
  bool Up(std::int64_t finger, double seconds);

 private:
  std::map<std::int64_t, Vector2> _down;
  double _start = 0;
  int _most = 0;
  bool _spoiled = false;
};

}  // namespace engine
