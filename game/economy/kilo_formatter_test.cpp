/*
 * Pins the money text that is cut to one decimal: the grouped form up to four digits, the change
 * of suffix at each threshold, negatives, and both overloads up to the limits of their types.
 */
#include "game/economy/kilo_formatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace game {
namespace {

struct IntCase {
  int num;
  const char* text;
};

TEST(KiloFormatterTest, IntAmountsCutToOneDecimal) {
  // 9999 is the last grouped amount and 10000 the first shortened one. 1099999 holds 10 whole
  // tenths of a million, so it stays "1M".
  const IntCase cases[] = {
      {0, "0"},           {7, "7"},           {999, "999"},        {1000, "1.000"},
      {9999, "9.999"},    {10000, "10K"},     {12399, "12.3K"},    {12300, "12.3K"},
      {999999, "999.9K"}, {1000000, "1M"},    {1050000, "1M"},     {1099999, "1M"},
      {1100000, "1.1M"},  {999999999, "999.9M"}, {1000000000, "1B"}, {2147483647, "2.1B"},
      {-1, "-1"},         {-5000, "-5.000"},  {-9999, "-9.999"},   {-10000, "-10K"},
      {-12345, "-12.3K"}, {-1999999, "-1.9M"},
  };
  for (const auto& c : cases) EXPECT_EQ(KiloFormatter::KiloFormat(c.num), c.text) << c.num;
}

TEST(KiloFormatterTest, LongAmountsReachTrillions) {
  struct Case {
    std::int64_t num;
    const char* text;
  };
  // The largest value holds 92233720 tenths of a trillion; the last tenth is 0 and is dropped.
  const Case cases[] = {
      {9999, "9.999"},
      {12399, "12.3K"},
      {999999999999LL, "999.9B"},
      {1000000000000LL, "1T"},
      {2500000000000LL, "2.5T"},
      {2599999999999LL, "2.5T"},
      {-2500000000000LL, "-2.5T"},
      {1234567890123456LL, "1234.5T"},
      {std::numeric_limits<std::int64_t>::max(), "9223372T"},
  };
  for (const auto& c : cases) EXPECT_EQ(KiloFormatter::KiloFormat(c.num), c.text) << c.num;
}

// An int ends near 2.1 billion, below the trillion step, so both overloads must agree there.
TEST(KiloFormatterTest, IntFormStopsAtBillions) {
  EXPECT_EQ(KiloFormatter::KiloFormat(std::int64_t{2147483647}), "2.1B");
  EXPECT_EQ(KiloFormatter::KiloFormat(2147483647), "2.1B");
}

TEST(KiloFormatterTest, SmallestValuesShortenTheirTrueMagnitude) {
  EXPECT_EQ(KiloFormatter::KiloFormat(std::numeric_limits<int>::min()), "-2.1B");
  // The magnitude here is 2^63, which fits in an unsigned 64-bit number but not in a signed one.
  EXPECT_EQ(KiloFormatter::KiloFormat(std::numeric_limits<std::int64_t>::min()), "-9223372T");
}

}  // namespace
}  // namespace game
