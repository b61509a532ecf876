/*
 * Converts between ticks, the program's DateTime, calendar fields and the packed binary form.
 * Calendar work goes through a day count relative to 1970, which kDaysTo1970 shifts to the tick
 * origin in year 1. The functions keep no state of their own, but the local conversions depend on
 * the process's time zone through localtime_r.
 */
#include "framework/stats/date_ticks.h"

#include <fmt/format.h>

#include <ctime>
#include <stdexcept>

namespace vtx::DateTicks {

namespace {

// Days since 1970-01-01 <-> proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years run from March here, so January and February belong to the year before and the leap day
  // comes last.
  y -= m <= 2;
  // Rounds down for negative years too: -1 gives era -1 and yoe 399, where plain division would
  // give era 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: 1 March gives 0, 1 April gives (153 + 2) / 5 = 31.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula: doy 31 gives 157 / 153 = 1, which is April.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

constexpr std::int64_t kDaysTo1970 = UnixEpochTicks / TicksPerDay;
constexpr std::uint64_t kTicksMask = (std::uint64_t{1} << 62) - 1;
constexpr std::uint64_t kKindUtc = std::uint64_t{1} << 62;
constexpr std::uint64_t kKindLocal = std::uint64_t{1} << 63;

// Rounds towards minus infinity, so one tick before 1970 falls in second -1, not 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

std::int64_t FromDate(DateTime date) {
  // Saturated, so a far-off date clamps to the range instead of wrapping.
  constexpr std::int64_t lowest = MinTicks - UnixEpochTicks;
  constexpr std::int64_t highest = MaxTicks - UnixEpochTicks;
  const std::int64_t sinceEpoch = date.time_since_epoch().count();
  if (sinceEpoch < lowest) return MinTicks;
  if (sinceEpoch > highest) return MaxTicks;
  return UnixEpochTicks + sinceEpoch;
}

DateTime ToDate(std::int64_t ticks) { return DateTime(DateTicksDuration(ticks - UnixEpochTicks)); }

std::int64_t FromCivil(int year, int month, int day, int hour, int minute, int second) {
  std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDaysTo1970;
  return days * TicksPerDay + (static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second) * TicksPerSecond;
}

std::optional<std::int64_t> LocalUtcOffset(std::int64_t utcTicks) {
  auto t = static_cast<std::time_t>(FloorDiv(utcTicks - UnixEpochTicks, TicksPerSecond));
  std::tm local{};
  if (!localtime_r(&t, &local)) return std::nullopt;
  return static_cast<std::int64_t>(local.tm_gmtoff) * TicksPerSecond;
}

std::int64_t FromBinary(std::int64_t data) {
  // A kind bit makes the value negative or larger than MaxTicks, so packed data never passes as
  // plain ticks.
  if (IsValid(data)) return data;
  const auto bits = static_cast<std::uint64_t>(data);
  const auto ticks = static_cast<std::int64_t>(bits & kTicksMask);
  if (IsValid(ticks)) {
    // The top bit wins when both are set. An unknown offset or a shifted result outside the range
    // ends in the throw below.
    if (bits & kKindLocal) {
      auto offset = LocalUtcOffset(ticks);
      if (offset && IsValid(ticks + *offset)) return ticks + *offset;
    } else if (bits & kKindUtc) {
      return ticks;
    }
  }
  throw std::invalid_argument(fmt::format("{} is not a valid binary date", data));
}

std::int64_t ToLocalBinary(std::int64_t localTicks) {
  std::int64_t utc = localTicks - LocalUtcOffset(localTicks).value_or(0);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(utc) | kKindLocal);
}

std::optional<std::string> ToInvariantString(std::int64_t ticks) {
  if (!IsValid(ticks)) return std::nullopt;
  // The range check above keeps both divisions non-negative; a fraction of a second is cut off.
  Civil c = CivilFromDays(ticks / TicksPerDay - kDaysTo1970);
  std::int64_t secondOfDay = (ticks % TicksPerDay) / TicksPerSecond;
  return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", c.month, c.day, c.year, secondOfDay / 3600,
                     (secondOfDay / 60) % 60, secondOfDay % 60);
}

}  // namespace vtx::DateTicks
