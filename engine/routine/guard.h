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

namespace detail {
// What the exception being handled says; kept out of line, off the path that
// does not throw.
[[gnu::cold, gnu::noinline]] inline std::string CurrentExceptionText() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    try {
      return e.what();
    } catch (...) {
    }
  } catch (...) {
  }
  return "unknown exception";
}
}  // namespace detail

// Runs f(). If it throws, calls onThrow(what) with the message of a
// std::exception or "unknown exception" for anything else, and returns false.
template <class F, class OnThrow>
bool Guarded(F&& f, OnThrow&& onThrow) noexcept {
  try {
    std::forward<F>(f)();
    return true;
  } catch (...) {
    try {
      onThrow(detail::CurrentExceptionText());
    } catch (...) {
    }
  }
  return false;
}

}  // namespace engine
