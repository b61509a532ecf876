#pragma once
// Cursor: the system mouse pointer: whether it shows and where it is, in
// screen pixels from the bottom left. The platform layer reports the
// position and reads the visibility.
#include "engine/core/math.h"

namespace engine {

namespace detail {
struct CursorState {
  bool visible = true;
  Vector2 position;
};
}  // namespace detail

// The process's, not a world's: there is one pointer, and the window reports
// it whichever world is current.
class Cursor {
 public:
  static bool Visible() { return _state.visible; }
  static void SetVisible(bool visible) { _state.visible = visible; }
  static Vector2 Position() { return _state.position; }
  static void SetPosition(Vector2 position) { _state.position = position; }
  // Shown, at the origin (tests; a new run).
  static void Reset() { _state = detail::CursorState{}; }

 private:
  static inline detail::CursorState _state;
};

}  // namespace engine
