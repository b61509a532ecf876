#pragma once
// Runs a caller's callback so that one that throws is logged once and leaves
// the navigation state as it was: the managers have already moved on when
// they call back.
#include <string>
#include <utility>

#include "engine/routine/guard.h"
#include "framework/runtime/vtx_log.h"

namespace VertexNavigation::detail {

template <class F, class... A>
void SafeCall(const vtx::VtxLog& log, const char* what, const F& fn, A&&... args) {
  if (!fn) return;
  engine::Guarded([&] { fn(std::forward<A>(args)...); },
                  [&](const std::string& error) { log.Error(std::string(what) + " threw: " + error); });
}

}  // namespace VertexNavigation::detail
