#pragma once
// For a test that must raise an event in its owner's place, where going
// through the real owner is impractical: OwnedEvent and StaticEvent keep
// Raise for their owner and for this one friend.
//   engine::EventTestAccess::Raise(VtxHq::SomethingHappened, 3);
#include <utility>

#include "engine/core/event.h"

namespace engine {

struct EventTestAccess {
  template <class E, class... A>
  static void Raise(const E& event, A&&... args) {
    event.Raise(std::forward<A>(args)...);
  }
  template <class E>
  static void Clear(E& event) {
    event.Clear();
  }
};

}  // namespace engine
