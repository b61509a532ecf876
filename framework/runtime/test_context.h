#pragma once
// Test support: the framework as a new world has it, in one call, for the
// fixtures that keep one world across a test's "launches".
#include "engine/core/event.h"
#include "framework/runtime/vtx_context.h"

namespace vtx::testing {

// Every state struct of the current context goes (keyed routines are
// stopped), and every static event loses its handlers.
inline void ResetFramework() {
  Context::Current().Reset();
  engine::StaticEvents::ClearAll();
}

}  // namespace vtx::testing
