/*
 * Keeps one process-wide setting and an optional callback. A change is stored first, then handed
 * to the callback if one is set.
 */
#include "engine/window/vertical_sync.h"

namespace engine {

namespace {
struct SyncState {
  bool on = false;
  std::function<void(bool)> apply;
};
SyncState& State() {
  static SyncState state;
  return state;
}
}  // namespace

void VerticalSync::Set(bool on) {
  auto& s = State();
  s.on = on;
  if (s.apply) s.apply(on);
}

bool VerticalSync::IsOn() { return State().on; }

void VerticalSync::SetApplier(std::function<void(bool)> apply) { State().apply = std::move(apply); }

}  // namespace engine
