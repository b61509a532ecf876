/*
 * Gives the network its seconds from an installed source or, without one, from the steady clock.
 */
#include "engine/platform/http_client_clock.h"

#include <chrono>

#include "engine/core/time.h"

namespace engine {

namespace {
HttpClientClock::Source& CurrentSource() {
  static HttpClientClock::Source source;
  return source;
}
}  // namespace

double HttpClientClock::Now() {
  if (const auto& source = CurrentSource()) return source();
  using Clock = std::chrono::steady_clock;
  // Zero is the first reading made without a source, so only differences between readings carry
  // meaning.
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void HttpClientClock::SetSource(Source source) { CurrentSource() = std::move(source); }

void HttpClientClock::FollowFrames() {
  SetSource([] { return static_cast<double>(Time::UnscaledTime()); });
}

}  // namespace engine
