/*
 * Checks Decimal's text round trip, its normalised digits and the inputs Parse refuses, with cases
 * placed on both sides of the limits.
 */
#include "game/economy/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "game/economy/errors.h"

namespace game {
namespace {

// The 29-digit value is 2^96 - 1, the largest magnitude accepted. Negative zero keeps its scale
// but does not count as negative.
TEST(DecimalTest, HoldsIntegersAndParsedTextExactly) {
  EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).ToString(), "-9223372036854775808");
  EXPECT_EQ(Decimal(0).ToString(), "0");
  EXPECT_EQ(Decimal::Parse(" -12.50 ").ToString(), "-12.50");
  EXPECT_EQ(Decimal::Parse("0.0000123").ToString(), "0.0000123");
  EXPECT_EQ(Decimal::Parse("+7").ToString(), "7");
  EXPECT_EQ(Decimal::Parse("79228162514264337593543950335").ToString(), "79228162514264337593543950335");
  EXPECT_TRUE(Decimal::Parse("-0.00").IsZero());
  EXPECT_FALSE(Decimal::Parse("-0.00").IsNegative());
}

TEST(DecimalTest, DigitsDropTrailingZeros) {
  const auto d = Decimal::Parse("-1200.500").Digits();
  EXPECT_TRUE(d.negative);
  EXPECT_EQ(d.digits, "12005");
  EXPECT_EQ(d.scale, 4);
}

// The last two cases pass the limits by the smallest amount: a magnitude of 2^96, and one decimal
// place too many.
TEST(DecimalTest, RefusesTextOutsideItsForm) {
  for (const char* bad : {"", "-", ".", "1.2.3", "1e5", "abc", "1,000", "79228162514264337593543950336",
                          "0.00000000000000000000000000001"}) {
    EXPECT_THROW(Decimal::Parse(bad), FormatError) << bad;
  }
}

}  // namespace
}  // namespace game
