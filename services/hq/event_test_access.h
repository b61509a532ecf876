#pragma once
// Test support (never part of a library): raises an owner-only event in its
// owner's place, for the tests where going through the real owner is
// impractical (an HQ answer, a platform prompt).
#include <utility>

#include "engine/core/event.h"

namespace engine {

struct EventTestAccess {
  template <class E, class... A>
  static void Raise(const E& event, A&&... args) {
    event.Raise(std::forward<A>(args)...);
  }
};

}  // namespace engine
