#pragma once
// Runs a caller's callback so that one that throws is logged once and leaves
// the navigation state as it was: the managers have already moved on when
// they call back.
#include <exception>
#include <string>
#include <utility>

#include "framework/runtime/vtx_log.h"

namespace VertexNavigation::detail {

template <class F, class... A>
void SafeCall(const vtx::VtxLog& log, const char* what, const F& fn, A&&... args) {
  if (!fn) return;
  try {
    fn(std::forward<A>(args)...);
  } catch (const std::exception& e) {
    log.Error(std::string(what) + " threw: " + e.what());
  } catch (...) {
    log.Error(std::string(what) + " threw.");
  }
}

}  // namespace VertexNavigation::detail
