/*
 * Converts Unix timestamps to dates counted in 100-nanosecond ticks, tells the present date and
 * prints dates as text. The type of a timestamp picks its unit: 32-bit values are seconds and
 * 64-bit values are milliseconds.
 */
#include "framework/runtime/date_time_extensions.h"

#include <cmath>
#include <cstdio>

#include "engine/core/world.h"
#include "engine/replay/run_anchors.h"

namespace vtx::DateTimeExtensions {
using namespace std::chrono;

DateTime MinValue() { return DateTime(sys_days(year(1) / January / 1).time_since_epoch()); }

DateTime FromUnixTimestamp(std::int32_t timestamp) {
  if (timestamp <= 0) return MinValue();
  // Widened before multiplying, since any timestamp above 2147483 would overflow 32 bits once
  // turned into milliseconds.
  return DateTime(milliseconds(static_cast<std::int64_t>(timestamp) * 1000));
}

DateTime FromUnixTimestamp(std::int64_t timestamp) {
  if (timestamp <= 0) return MinValue();
  // Beyond this a count of milliseconds has no tick count (a broken answer).
  if (timestamp > duration_cast<milliseconds>(DateTicksDuration::max()).count()) return DateTime::max();
  return DateTime(milliseconds(timestamp));
}

DateTime UtcNow() {
  // The run's start date: a recording keeps it and its replay starts there.
  static const DateTime anchor{milliseconds(engine::RunAnchors::StartUtcMs())};
  engine::World* world = engine::World::Current();
  // World time of 1.5 seconds gives the anchor plus 1500 milliseconds. The anchor is set once per
  // process, so later worlds count from the same date.
  if (world && world->Mode() == engine::World::ClockMode::Manual)
    return anchor + milliseconds(static_cast<std::int64_t>(std::llround(world->TimeState().unscaledTime * 1000.0)));
  return time_point_cast<milliseconds>(system_clock::now());
}

std::string ToString(DateTime date) {
  // Floor rounds down before 1970 too, so one millisecond before it prints as 1969-12-31
  // 23:59:59.999 instead of a negative time.
  auto days = floor<std::chrono::days>(date);
  year_month_day ymd(days);
  auto ms = floor<milliseconds>(date - days).count();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02lld:%02lld:%02lld.%03lld", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return buf;
}

}  // namespace vtx::DateTimeExtensions
