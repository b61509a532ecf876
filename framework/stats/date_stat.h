#pragma once
// DateStat: a date stat, held as a tick count within the bounds of the date
// range. Get and Set exchange the program's DateTime.
#include <cstdint>

#include "framework/stats/base_stat.h"
#include "framework/stats/date_ticks.h"
#include "framework/stats/obscured.h"

namespace vtx {

class DateStat final : public BaseStat {
 public:
  DateStat() : DateStat(DateTicks::MinTicks) {}
  explicit DateStat(std::int64_t ticks) : _min(DateTicks::MinTicks), _max(DateTicks::MaxTicks), _current(ticks) {}

  std::int64_t Min() const { return _min; }
  std::int64_t Max() const { return _max; }
  std::int64_t Current() const { return _current; }

  const StatType& GetStatType() const override { return StatTypeOf<DateTime>(); }

 protected:
  void GetValue(const StatType& requested, void* out) override;
  bool SetValue(const StatType& given, const void* value) override;

 private:
  Obscured<std::int64_t> _min;
  Obscured<std::int64_t> _max;
  Obscured<std::int64_t> _current;
};

}  // namespace vtx
