#pragma once
// Cursor: the system mouse pointer: whether it shows and where it is, in
// screen pixels from the bottom left. The platform layer reports the
// position and reads the visibility.
#include "engine/core/math.h"

namespace engine {

class Cursor {
 public:
  static bool Visible() { return _visible; }
  static void SetVisible(bool visible) { _visible = visible; }
  static Vector2 Position() { return _position; }
  static void SetPosition(Vector2 position) { _position = position; }
  // Shown, at the origin (tests; a new run).
  static void Reset() {
    _visible = true;
    _position = {};
  }

 private:
  static inline bool _visible = true;
  static inline Vector2 _position;
};

}  // namespace engine
