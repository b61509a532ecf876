#pragma once
// Keyboard: the keys the desktop build reacts to. The platform layer reports
// each key press; listeners hear it at once, on the main thread.
#include "engine/core/event.h"

namespace engine {

enum class KeyCode { Space, K, L };

class Keyboard {
 public:
  static inline StaticEvent<Keyboard, KeyCode> KeyDown;
  // A tap that returns false keeps the key from the game (a recording is
  // being played back, and only its keys count).
  class Tap {
   public:
    virtual ~Tap() = default;
    virtual bool Pressed(KeyCode key) = 0;
  };
  static void Press(KeyCode key) {
    if (_tap && !_tap->Pressed(key)) return;
    KeyDown.Raise(key);
  }
  // A recorded key, past the tap.
  static void Deliver(KeyCode key) { KeyDown.Raise(key); }
  static void SetTap(Tap* tap) { _tap = tap; }

 private:
  static inline Tap* _tap = nullptr;
};

}  // namespace engine
