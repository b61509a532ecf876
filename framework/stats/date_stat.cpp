/*
 * Exchanges DateTime values for stored ticks, checking the type before the untyped pointer is
 * used.
 */
#include "framework/stats/date_stat.h"

namespace vtx {

void DateStat::GetValue(const StatType& requested, void* out) {
  ValidateType(requested);
  *static_cast<DateTime*>(out) = DateTicks::ToDate(_current);
}

bool DateStat::SetValue(const StatType& given, const void* value) {
  ValidateType(given);
  std::int64_t ticks = DateTicks::FromDate(*static_cast<const DateTime*>(value));
  const std::int64_t min = _min, max = _max;
  if (ticks < min)
    ticks = min;
  else if (ticks > max)
    ticks = max;
  // Compared after clamping, so a date beyond a bound already held counts as no change.
  if (ticks == _current) return false;
  _current = ticks;
  return BaseStat::SetValue(given, value);
}

}  // namespace vtx
