/*
 * Exercises the single-value stats (int, long, float, bool, string and date) together with the
 * Obscured wrapper and the numeric type error. The stat tests write a value and then check Set's
 * result, the stored value, the dirty flag and, through a RaiseCounter on Changed, how often
 * listeners were told. These have to agree: a write that leaves the stored value as it was must
 * report false and stay silent.
 */
#include "framework/stats/base_stat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "framework/stats/bool_stat.h"
#include "framework/stats/custom_stat_exception.h"
#include "framework/stats/date_stat.h"
#include "framework/stats/float_stat.h"
#include "framework/stats/int_stat.h"
#include "framework/stats/long_stat.h"
#include "framework/stats/obscured.h"
#include "framework/stats/stat_errors.h"
#include "framework/stats/string_stat.h"
#include "framework/stats/test_models.h"

namespace vtx {
namespace {

using testing::RaiseCounter;

// The comparison with the current value comes after clamping, so what counts is the clamped result
// and not the number written.
TEST(IntStatTest, WritesAreClampedAndOnlyRealChangesCount) {
  struct Case {
    int written;
    int expected;
    bool changed;
  };
  // Bounds [0, 100], starting at 10.
  const Case cases[] = {{-5, 0, true}, {10, 10, false}, {250, 100, true}, {100, 100, true}, {42, 42, true},
                        {std::numeric_limits<int>::min(), 0, true}};
  // Each case gets a fresh stat starting at 10, so no case depends on an earlier one: 250 becomes
  // 100 and is a change, while 10 equals the start and is none.
  for (const auto& c : cases) {
    IntStat stat(0, 100, 10);
    RaiseCounter changed(stat.Changed);
    EXPECT_EQ(stat.Set<int>(c.written), c.changed) << c.written;
    EXPECT_EQ(stat.Get<int>(), c.expected) << c.written;
    EXPECT_EQ(stat.IsDirty(), c.changed) << c.written;
    EXPECT_EQ(changed.count, c.changed ? 1 : 0) << c.written;
  }
}

TEST(IntStatTest, TheSameValueTwiceRaisesChangedOnce) {
  IntStat stat(0, std::numeric_limits<int>::max());
  RaiseCounter changed(stat.Changed);
  // The stat starts at its minimum, 0, so writing 7 is a change; the second 7 is not.
  EXPECT_TRUE(stat.Set(-5 + 12));
  EXPECT_FALSE(stat.Set(7));
  EXPECT_EQ(changed.count, 1);
  stat.SetIsDirty(false);
  EXPECT_EQ(changed.count, 1) << "clearing the flag raises nothing";
}

TEST(BoundedStatTest, LongAndFloatClampLikeInt) {
  LongStat big(-1, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(big.Current(), -1) << "the (min, max) form starts at the minimum";
  // The smallest 64-bit number clamps to -1, which is already the current value, so nothing
  // changed.
  EXPECT_TRUE(big.Set<std::int64_t>(std::numeric_limits<std::int64_t>::min()) == false);
  // Five billion does not fit in 32 bits, so this also shows that the value is kept at full width.
  EXPECT_TRUE(big.Set<std::int64_t>(5'000'000'000));
  EXPECT_EQ(big.Get<std::int64_t>(), 5'000'000'000);

  FloatStat speed(0.5f, 2.0f, 1.0f);
  EXPECT_FALSE(speed.Set(1.0f));
  EXPECT_TRUE(speed.Set(3.0f));
  EXPECT_FLOAT_EQ(speed.Get<float>(), 2.0f);
  // The neighbour of 2.0 lies about 0.00000012 below it. The equality check uses the smallest
  // positive float as its tolerance, so even this step counts.
  EXPECT_TRUE(speed.Set(std::nextafter(2.0f, 0.0f))) << "the smallest real difference is a change";
}

// Types must match exactly: an int stat is not widened to 64 bits, nor is a number taken as a
// bool. The check throws before anything is stored, which is why the level is still 1 and clean at
// the end.
TEST(StatTypeTest, AStatIsOnlyReadAndWrittenAsItsOwnType) {
  IntStat level(1, 10);
  BoolStat vibration(true);
  StringStat name("miner");
  DateStat date;
  EXPECT_THROW(level.Get<bool>(), InvalidCastException);
  EXPECT_THROW(level.Get<std::int64_t>(), InvalidCastException);
  EXPECT_THROW(level.Set(true), InvalidCastException);
  EXPECT_THROW(vibration.Set<int>(1), InvalidCastException);
  EXPECT_THROW(name.Get<int>(), InvalidCastException);
  // A date is kept as a tick count, but a raw 64-bit number is still refused; writes have to come
  // as a DateTime.
  EXPECT_THROW(date.Set<std::int64_t>(5), InvalidCastException);
  EXPECT_EQ(level.Get<int>(), 1);
  EXPECT_FALSE(level.IsDirty());
  EXPECT_TRUE(vibration.Get<bool>());
}

TEST(StringStatTest, AbsentTextCountsAsEmpty) {
  StringStat empty("");
  const char* absent = nullptr;
  // Set turns a null C string into an empty std::string before comparing, so it matches the
  // initial text.
  EXPECT_FALSE(empty.Set(absent));
  EXPECT_FALSE(empty.IsDirty());
  EXPECT_TRUE(empty.Set("digger"));
  EXPECT_EQ(empty.Get<std::string>(), "digger");
  // Literals, C strings and string views are all converted to std::string first, so equal text in
  // another spelling is no change.
  EXPECT_FALSE(empty.Set(std::string_view("digger")));
}

TEST(BoolStatTest, ChangeMarksDirtyAndRaisesOnce) {
  BoolStat stat(false);
  RaiseCounter changed(stat.Changed);
  EXPECT_FALSE(stat.Set(false));
  EXPECT_TRUE(stat.Set(true));
  EXPECT_FALSE(stat.Set(true));
  EXPECT_EQ(changed.count, 1);
  EXPECT_TRUE(stat.IsDirty());
}

TEST(DateStatTest, DatesRoundTripAndClampToTheDateRange) {
  DateStat stat;
  EXPECT_EQ(stat.Current(), 0);
  DateTime noon = DateTicks::ToDate(DateTicks::FromCivil(2024, 2, 29, 12, 30, 5));
  EXPECT_TRUE(stat.Set(noon));
  EXPECT_EQ(stat.Get<DateTime>(), noon);
  EXPECT_FALSE(stat.Set(noon));

  // Tick 0 is the start of the range, so 400 days before it cannot be stored and clamps to
  // MinTicks.
  DateTime beforeYearOne = DateTicks::ToDate(0) - std::chrono::hours(24 * 400);
  EXPECT_TRUE(stat.Set(beforeYearOne));
  EXPECT_EQ(stat.Current(), DateTicks::MinTicks);
  DateTime farFuture{DateTicksDuration(std::numeric_limits<std::int64_t>::max() / 2)};
  EXPECT_TRUE(stat.Set(farFuture));
  EXPECT_EQ(stat.Current(), DateTicks::MaxTicks);
}

TEST(DateStatTest, ADateReadAndWrittenBackKeepsEveryTick) {
  // The extra ticks are 100 nanoseconds each. A conversion that rounded to milliseconds or
  // microseconds would lose the final digits and make the write below look like a change.
  const std::int64_t ticks = DateTicks::FromCivil(2024, 2, 29, 12, 30, 5) + 1234567;  // 123.4567 ms
  DateStat stat(ticks);
  EXPECT_FALSE(stat.Set(stat.Get<DateTime>())) << "the same date is no change";
  EXPECT_EQ(stat.Current(), ticks);
  EXPECT_FALSE(stat.IsDirty());
  EXPECT_TRUE(stat.Set(stat.Get<DateTime>() + DateTicksDuration(1)));
  EXPECT_EQ(stat.Current(), ticks + 1);
}

TEST(CustomStatExceptionTest, NamesTheType) {
  EXPECT_STREQ(CustomStatException::For<bool>().what(), "Given Type: bool is NOT numerical");
  // The message uses the short name "string", not the full library type name.
  EXPECT_STREQ(CustomStatException::For<std::string>().what(), "Given Type: string is NOT numerical");
}

TEST(ObscuredTest, ValuesReadBackButAreNotHeldInPlainForm) {
  Obscured<std::int32_t> money(123456789);
  Obscured<float> speed(2.5f);
  Obscured<std::string> name("Deep Miner");
  EXPECT_EQ(money.Value(), 123456789);
  EXPECT_EQ(speed.Value(), 2.5f);
  EXPECT_EQ(name.Value(), "Deep Miner");
  EXPECT_TRUE(name.Equals("Deep Miner"));
  EXPECT_FALSE(name.Equals("Deep Minor"));

  // The object's bytes must not contain the plain number a scanner looks for.
  std::int32_t plain = 123456789;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&money);
  bool found = false;
  // Every byte offset is tried, not just aligned ones, and the bound keeps the four-byte
  // comparison inside the object.
  for (std::size_t i = 0; i + sizeof plain <= sizeof money; ++i)
    found = found || std::memcmp(bytes + i, &plain, sizeof plain) == 0;
  EXPECT_FALSE(found);

  // A copy has its own value: assigning to it must leave the original readable and unchanged.
  Obscured<std::int32_t> copy = money;
  copy = 5;
  EXPECT_EQ(money.Value(), 123456789);
  EXPECT_EQ(copy.Value(), 5);
}

}  // namespace
}  // namespace vtx
