#pragma once
// Where a stand-in lives: in the current world, as one of its subsystems, so
// two worlds never share one (what it was asked, how it will answer) and a
// new world starts with a new one. With no world current (a plain unit test,
// the time before the boot) it is the process's own; the first world to ask
// for its stand-in takes that one's state and calls over (what was set up
// for the launch to come), which leaves the process's one as new.
//
// For the stand-ins' own sources: T names StandIn<T> a friend and keeps its
// state in a member `_state` of a plain struct.
#include <utility>

#include "engine/core/world.h"

namespace sdk {

template <class T>
struct StandIn {
  T instance;

  static T& Current() {
    static StandIn<T> process;
    engine::World* world = engine::World::Current();
    if (!world) return process.instance;
    if (auto* own = world->Find<StandIn<T>>()) return own->instance;
    T& own = world->Get<StandIn<T>>().instance;
    own._state = std::exchange(process.instance._state, {});
    own._calls = std::exchange(process.instance._calls, {});
    return own;
  }
};

}  // namespace sdk
