#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace hqserver {

// Milliseconds since 1970 UTC. Injected everywhere time matters so tests run on a manual clock.
using Clock = std::function<int64_t()>;

inline int64_t SystemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class ManualClock {
 public:
  explicit ManualClock(int64_t startMs) : now_(startMs) {}
  int64_t Now() const { return now_.load(); }
  void Advance(int64_t ms) { now_ += ms; }
  Clock AsClock() {
    return [this] { return now_.load(); };
  }

 private:
  std::atomic<int64_t> now_;
};

}  // namespace hqserver
