#pragma once
// ReadyLatch: "run this once it is ready". An action asked for while the
// latch is open runs at once; one asked for while it is closed waits, and the
// waiting actions run once, in order, when the latch opens. Closing it again
// makes later actions wait again.
#include <functional>
#include <vector>

namespace vtx {

class ReadyLatch {
 public:
  bool IsReady() const { return _ready; }
  void DoWhenReady(std::function<void()> action);
  // Opening runs what waits (an action asked for meanwhile runs at once).
  void SetReady(bool ready);
  // Closed, with nothing waiting (tests; a new run).
  void Reset();

 private:
  bool _ready = false;
  std::vector<std::function<void()>> _waiting;
};

}  // namespace vtx
