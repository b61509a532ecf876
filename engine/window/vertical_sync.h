#pragma once
// VerticalSync: whether buffer swaps wait for the display's refresh. Code
// above the window (the quality tuner) changes it without knowing whether a
// window is open: the open window applies each change to its context (it
// starts from its own options), and without one (headless runs, tests) only
// the setting changes.
#include <functional>

namespace engine {

class VerticalSync {
 public:
  static void Set(bool on);
  static bool IsOn();

  // The open window's part: what applies a change; empty once it closes.
  static void SetApplier(std::function<void(bool on)> apply);
};

}  // namespace engine
