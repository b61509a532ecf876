#pragma once
// The one guard for code the engine calls but does not own: behaviours'
// callbacks, event handlers, tween and navigation callbacks, routine bodies.
// Whatever such code throws, of any type, stops at the guard and is handed to
// the caller's report as text; nothing foreign ends a frame. It lives in the
// lowest engine folder so that the routine runner uses it too.
#include <exception>
#include <string>
#include <utility>

namespace engine {

// Runs f(). If it throws, calls onThrow(what) with the message of a
// std::exception or "unknown exception" for anything else, and returns false.
template <class F, class OnThrow>
bool Guarded(F&& f, OnThrow&& onThrow) noexcept {
  try {
    std::forward<F>(f)();
    return true;
  } catch (const std::exception& e) {
    try {
      onThrow(std::string(e.what()));
    } catch (...) {
    }
  } catch (...) {
    try {
      onThrow(std::string("unknown exception"));
    } catch (...) {
    }
  }
  return false;
}

}  // namespace engine
