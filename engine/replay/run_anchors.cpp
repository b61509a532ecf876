/*
 * Keeps a run's start date and id stream in one process-wide state, both empty at first. A date to
 * be put back must be set before it is first asked for, or earlier callers will have seen the
 * system clock's.
 */
#include "engine/replay/run_anchors.h"

#include <chrono>
#include <optional>
#include <random>

namespace engine {

namespace {

struct Anchors {
  std::optional<std::int64_t> startUtcMs;
  std::optional<std::mt19937> ids;
};

Anchors& State() {
  static Anchors anchors;
  return anchors;
}

}  // namespace

std::int64_t RunAnchors::StartUtcMs() {
  auto& s = State();
  if (!s.startUtcMs) {
    using namespace std::chrono;
    s.startUtcMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
  return *s.startUtcMs;
}

void RunAnchors::SetStartUtcMs(std::int64_t ms) { State().startUtcMs = ms; }

std::uint32_t RunAnchors::IdRandom() {
  auto& s = State();
  if (s.ids) return static_cast<std::uint32_t>((*s.ids)());
  std::random_device random;
  return random();
}

// Seeding again starts the stream over: equal seeds give equal numbers in equal order.
void RunAnchors::SeedIds(std::uint32_t seed) { State().ids.emplace(seed); }

}  // namespace engine
