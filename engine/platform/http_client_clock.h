#pragma once
// HttpClientClock: the clock of the network. Time-outs, and the retry
// intervals of the services built on the HTTP client, run on real monotonic
// time whatever the game's clock does: a manual clock races far ahead of real
// time while a level is built, and a server that answers in milliseconds
// would "time out" after five seconds that never passed.
//
// A test that stands its frames for real time (no test waits five real
// seconds for a time-out) steps the network's clock with its frames:
// FollowFrames(), and UseRealTime() to end that.
#include <functional>

namespace engine {

class HttpClientClock {
 public:
  using Source = std::function<double()>;

  // Seconds from a fixed point; never goes back.
  static double Now();
  // The seconds come from `source` instead; an empty one restores real time.
  static void SetSource(Source source);
  // The current world's unscaled time.
  static void FollowFrames();
  static void UseRealTime() { SetSource({}); }
};

}  // namespace engine
