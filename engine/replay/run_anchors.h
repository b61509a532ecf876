#pragma once
// RunAnchors: what a run takes from the outside world once, at its start,
// rather than frame by frame: the date it starts at (the framework's dates
// on the manual clock count from it) and the randomness of the ids a fresh
// install makes for itself. A recording keeps both and its replay puts them
// back, so that the replay's dates and ids are the recorded run's.
//
// Apart from the recorder on purpose: the framework and services read it,
// and need nothing else of the engine's replay.
#include <cstdint>

namespace engine {

class RunAnchors {
 public:
  // Milliseconds since 1970-01-01 UTC when the run started: the system
  // clock's reading the first time it is asked, unless set before.
  static std::int64_t StartUtcMs();
  static void SetStartUtcMs(std::int64_t ms);

  // A random number for a new id: from the system's random device, or from
  // a stream of its own once seeded.
  static std::uint32_t IdRandom();
  static void SeedIds(std::uint32_t seed);
};

}  // namespace engine
