/*
 * Pins down the exact texts that the number_text routines write and the texts they accept. Doubles
 * and integers first become DecimalDigits, which ExponentText rounds and prints; the default,
 * grouped and optional-decimal forms take the value directly. Both parsers get accepted and
 * refused inputs, so an empty result is an expected answer too. The tests share no state and can
 * run in any order.
 */
#include "game/economy/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace game::number_text {
namespace {

TEST(NumberTextTest, DefaultTextOfDouble) {
  struct Case {
    double value;
    const char* text;
  };
  // Negative zero loses its sign. The pair 1e14 and 1e15 marks the switch from fixed to exponent
  // notation for a one-digit value.
  const Case cases[] = {
      {0.0, "0"},           {-0.0, "0"},         {1.5, "1.5"},           {0.1, "0.1"},
      {-2.25, "-2.25"},     {1234.5, "1234.5"},  {0.0001, "0.0001"},     {0.00001, "1E-05"},
      {1e14, "100000000000000"}, {1e15, "1E+15"}, {1234567890123456.0, "1234567890123456"},
      {1.2345678901234568e17, "1.2345678901234568E+17"}, {1e300, "1E+300"},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultText(c.value), c.text) << c.value;
  EXPECT_EQ(DefaultText(std::nan("")), "NaN");
  EXPECT_EQ(DefaultText(-std::numeric_limits<double>::infinity()), "-Infinity");
}

TEST(NumberTextTest, DefaultTextOfFloatIsShortestRoundTrip) {
  EXPECT_EQ(DefaultText(1.5f), "1.5");
  EXPECT_EQ(DefaultText(1.23456f), "1.23456");
  EXPECT_EQ(DefaultText(0.1f), "0.1");
  EXPECT_EQ(DefaultText(9.99999f), "9.99999");
  EXPECT_EQ(DefaultText(1234567.0f), "1234567");
  EXPECT_EQ(DefaultText(1e7f), "1E+07");
  EXPECT_EQ(DefaultText(-3.4028235e38f), "-3.4028235E+38");
}

TEST(NumberTextTest, ExponentFormatRoundsHalvesAwayFromZero) {
  EXPECT_EQ(ExponentText(ExactDigits(1500.0)), "1.500000E+003");
  EXPECT_EQ(ExponentText(ExactDigits(-0.025)), "-2.500000E-002");
  EXPECT_EQ(ExponentText(ExactDigits(9.9999999)), "1.000000E+001");
  // 123458.25 is an exact double and a true tie at seven digits.
  EXPECT_EQ(ExponentText(ExactDigits(123458.25)), "1.234583E+005");
  // 1e-320 is subnormal and keeps few significant bits, so the nearest double is about
  // 9.999889E-321.
  EXPECT_EQ(ExponentText(ExactDigits(1e-320)), "9.999889E-321");
  // 1.2345685 is a tie at the seventh digit. The 8 before the 5 is even, so rounding halves to
  // even would give 1.234568 and fail here.
  EXPECT_EQ(ExponentText(IntegerDigits(12345685, false)), "1.234569E+007");
  EXPECT_EQ(ExponentText(IntegerDigits(0, false)), "0.000000E+000");
}

TEST(NumberTextTest, GroupedIntegerRoundsHalvesAwayFromZero) {
  EXPECT_EQ(GroupedInteger(150.0), "150");
  EXPECT_EQ(GroupedInteger(1234567.0), "1,234,567");
  EXPECT_EQ(GroupedInteger(2.5), "3");
  EXPECT_EQ(GroupedInteger(-2.5), "-3");
  EXPECT_EQ(GroupedInteger(0.05), "0");
  EXPECT_EQ(GroupedInteger(-0.4), "0");
  // The carry adds a digit, so grouping has to follow rounding: 999.5 becomes 1000 and then gets
  // its comma.
  EXPECT_EQ(GroupedInteger(999.5), "1,000");
}

TEST(NumberTextTest, OptionalDecimalsDropTrailingZeros) {
  EXPECT_EQ(OptionalDecimals(1.5, 1), "1.5");
  EXPECT_EQ(OptionalDecimals(1.5, 0), "2");
  EXPECT_EQ(OptionalDecimals(150.0, 2), "150");
  EXPECT_EQ(OptionalDecimals(1.234, 2), "1.23");
  // Taken to 15 digits first: the double below 1.005 reads 1.00500000000000.
  EXPECT_EQ(OptionalDecimals(1.005, 2), "1.01");
  // Rounding gives 10.00, whose decimals and point are dropped; the zero of the whole part must
  // stay.
  EXPECT_EQ(OptionalDecimals(9.999, 2), "10");
  EXPECT_EQ(OptionalDecimals(-12.5, 0), "-13");
}

TEST(NumberTextTest, ParseFloatAcceptsTheCultureNumberForms) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"1.5", 1.5f},  {" -2.25 ", -2.25f}, {"+3", 3.0f},       {"1,000", 1000.0f}, {".5", 0.5f},
      {"5.", 5.0f},   {"1e3", 1000.0f},    {"2.5E-2", 0.025f}, {"1e-40", 1e-40f},  {"1e-999", 0.0f},
      {"0.000", 0.0f},
  };
  for (const auto& c : cases) {
    auto v = ParseFloat(c.text);
    // Stops the test on an empty result, because reading *v from it would be undefined.
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
  }
  for (const char* bad : {"", " ", "-", "abc", "1.5x", ",5", "1e", "1e+", "NaN", "Infinity", "1e39", "1..2",
                          "99999999999999999999999999999999999999999"}) {
    EXPECT_FALSE(ParseFloat(bad).has_value()) << bad;
  }
}

TEST(NumberTextTest, ParseIntRefusesOverflowAndJunk) {
  EXPECT_EQ(ParseInt("+003"), 3);
  EXPECT_EQ(ParseInt(" -2 "), -2);
  EXPECT_EQ(ParseInt("2147483647"), 2147483647);
  EXPECT_EQ(ParseInt("-2147483648"), std::numeric_limits<int>::min());
  // 2147483648 is one past the top of int; the twenty nines would overflow an unsigned 64-bit
  // accumulator as well.
  for (const char* bad : {"", "+", "+-1", "1.0", "2147483648", "1e3", "x", "99999999999999999999"}) {
    EXPECT_FALSE(ParseInt(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace game::number_text
