/*
 * Checks the tick conversions against fixed dates, round trips and the limits of the range. The
 * binary test pins the process's time zone, because decoding a local date depends on it; the other
 * tests don't use local time.
 */
#include "framework/stats/date_ticks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

namespace vtx {
namespace {

// Runs a test under a fixed time zone, so local dates have a known offset.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    // Copied, because setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("TZ")) _old = old;
    setenv("TZ", tz, 1);
    // localtime_r need not reread TZ by itself, so the change is applied here.
    tzset();
  }
  ~ScopedTimeZone() {
    // A TZ that was unset is removed again, since an empty value is not the same as none.
    if (_old)
      setenv("TZ", _old->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> _old;
};

TEST(DateTicksTest, CivilDatesAndTheInvariantForm) {
  struct Case {
    int y, mo, d, h, mi, s;
    std::int64_t ticks;
    const char* text;
  };
  const Case cases[] = {
      {1, 1, 1, 0, 0, 0, 0, "01/01/0001 00:00:00"},
      {1970, 1, 1, 0, 0, 0, DateTicks::UnixEpochTicks, "01/01/1970 00:00:00"},
      {2000, 1, 1, 0, 0, 0, 630822816000000000, "01/01/2000 00:00:00"},
      {2024, 2, 29, 13, 5, 9, 638448087090000000, "02/29/2024 13:05:09"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTicks::FromCivil(c.y, c.mo, c.d, c.h, c.mi, c.s), c.ticks) << c.text;
    EXPECT_EQ(DateTicks::ToInvariantString(c.ticks), c.text);
  }
  // The last .9999999 of a second is cut, not rounded up into year 10000.
  EXPECT_EQ(DateTicks::ToInvariantString(DateTicks::MaxTicks), "12/31/9999 23:59:59");
  EXPECT_FALSE(DateTicks::ToInvariantString(-1).has_value());
  EXPECT_FALSE(DateTicks::ToInvariantString(DateTicks::MaxTicks + 1).has_value());
}

TEST(DateTicksTest, DatesConvertToTicksAndBackWithEveryTick) {
  // The extra 5 ticks would be lost in a conversion through milliseconds; the last value lies
  // before 1970, where the time since the epoch is negative.
  for (std::int64_t ticks : {DateTicks::FromCivil(2031, 7, 4, 8, 0, 0) + 1234 * DateTicks::TicksPerMillisecond + 5,
                             DateTicks::MinTicks + 1, DateTicks::MaxTicks, DateTicks::UnixEpochTicks - 3}) {
    EXPECT_EQ(DateTicks::FromDate(DateTicks::ToDate(ticks)), ticks);
  }
  EXPECT_EQ(DateTicks::ToDate(0), DateTimeExtensions::MinValue()) << "tick 0 is the runtime's earliest date";
}

TEST(DateTicksTest, BinaryFormsDecode) {
  // POSIX zone strings reverse the sign: -3 means three hours ahead of UTC.
  ScopedTimeZone tz("<+03>-3");
  const std::int64_t utc = DateTicks::FromCivil(2023, 5, 1, 9, 0, 0);
  const std::int64_t threeHours = 3 * 3600 * DateTicks::TicksPerSecond;

  EXPECT_EQ(DateTicks::FromBinary(utc), utc) << "plain ticks pass through";
  EXPECT_EQ(DateTicks::FromBinary(static_cast<std::int64_t>(static_cast<std::uint64_t>(utc) | (1ull << 62))), utc);
  std::int64_t local = static_cast<std::int64_t>(static_cast<std::uint64_t>(utc) | (1ull << 63));
  EXPECT_EQ(DateTicks::FromBinary(local), utc + threeHours) << "a local date comes back as local time";
  // 12:00 local is packed as 09:00 UTC and decodes to 12:00 again.
  EXPECT_EQ(DateTicks::FromBinary(DateTicks::ToLocalBinary(utc + threeHours)), utc + threeHours);

  const std::int64_t undecodable[] = {
      static_cast<std::int64_t>((1ull << 62) | ((1ull << 62) - 1)),  // UTC kind, ticks past year 9999
      (std::int64_t{1} << 62) - 1,                                 // no kind, ticks past year 9999
  };
  for (std::int64_t value : undecodable) EXPECT_THROW(DateTicks::FromBinary(value), std::invalid_argument) << value;
}

}  // namespace
}  // namespace vtx
