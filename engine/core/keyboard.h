#pragma once
// Keyboard: the keys the desktop build reacts to. The platform layer reports
// each key press; listeners hear it at once, on the main thread.
#include "engine/core/event.h"

namespace engine {

enum class KeyCode { Space, K, L };

class Keyboard {
 public:
  static inline StaticEvent<Keyboard, KeyCode> KeyDown;
  static void Press(KeyCode key) { KeyDown.Raise(key); }
};

}  // namespace engine
