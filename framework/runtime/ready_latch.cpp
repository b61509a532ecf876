#include "framework/runtime/ready_latch.h"

#include <utility>

namespace vtx {

void ReadyLatch::DoWhenReady(std::function<void()> action) {
  if (!action) return;
  if (_ready)
    action();
  else
    _waiting.push_back(std::move(action));
}

void ReadyLatch::SetReady(bool ready) {
  _ready = ready;
  // One at a time: an action may close the latch again, and those after it
  // then wait on.
  while (_ready && !_waiting.empty()) {
    std::function<void()> next = std::move(_waiting.front());
    _waiting.erase(_waiting.begin());
    next();
  }
}

void ReadyLatch::Reset() {
  _ready = false;
  _waiting.clear();
}

}  // namespace vtx
