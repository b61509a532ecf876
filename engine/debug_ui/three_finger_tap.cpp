/*
 * Recognises the tap by tracking the fingers that are down: the first resets the attempt, later
 * events can only spoil it, and the lift that empties the map decides.
 */
#include "engine/debug_ui/three_finger_tap.h"

#include <algorithm>
#include <cmath>

namespace engine {

void ThreeFingerTap::Down(std::int64_t finger, Vector2 position, double seconds) {
  if (_down.empty()) {
    _start = seconds;
    _most = 0;
    _spoiled = false;
  }
  _down[finger] = position;
  _most = std::max(_most, static_cast<int>(_down.size()));
  if (_most > 3) _spoiled = true;
}

void ThreeFingerTap::Move(std::int64_t finger, Vector2 position) {
  auto it = _down.find(finger);
  if (it == _down.end()) return;
  // Compared with where the finger landed, which is not updated, so slow drift adds up: from x
  // 0.50 to 0.56 spoils it.
  if (std::fabs(position.x - it->second.x) > MaxSlide || std::fabs(position.y - it->second.y) > MaxSlide)
    _spoiled = true;
}

bool ThreeFingerTap::Up(std::int64_t finger, double seconds) {
  if (_down.erase(finger) == 0 || !_down.empty()) return false;
  return !_spoiled && _most == 3 && seconds - _start <= MaxSeconds;
}

}  // namespace engine
