#pragma once
// Unix timestamps to UTC dates. A timestamp of 0 or less is "no date": the
// earliest representable date, 0001-01-01 00:00:00.
#include <chrono>
#include <cstdint>
#include <string>

namespace vtx {

// A date to the tick (100 nanoseconds), the precision stored dates have.
using DateTicksDuration = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using DateTime = std::chrono::sys_time<DateTicksDuration>;

namespace DateTimeExtensions {
DateTime MinValue();
// Seconds since 1970-01-01 00:00:00 UTC.
DateTime FromUnixTimestamp(std::int32_t timestamp);
// Milliseconds since 1970-01-01 00:00:00 UTC (the server's "serverTime").
DateTime FromUnixTimestamp(std::int64_t timestamp);
// The present date in UTC. On the manual clock (tests, headless runs) it moves
// with the world's real time from the date the process first asked, so that
// waits measured in dates are as repeatable as waits measured in frames.
DateTime UtcNow();
// "YYYY-MM-DD hh:mm:ss.mmm", for logs and tests.
std::string ToString(DateTime date);
}  // namespace DateTimeExtensions

}  // namespace vtx
