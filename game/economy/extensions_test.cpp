/*
 * Pins how numbers become ScientificFloat values and how those become text: conversion through
 * exponent text, the two parsers, in-place rounding, random scaling and display. Most checks pass
 * through one helper that compares mantissa and power apart, so a case states the normalised pair
 * and not just the product. The private suffix function is reached through the fixture. The random
 * test seeds the engine's stream itself, so the tests need no order between them.
 */
#include "game/economy/extensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/random.h"

namespace game {

// Extensions names this class as a friend, and friendship does not pass to the classes TEST_F
// derives from it, so the protected wrapper makes the private call for them. It stands outside the
// unnamed namespace because the friend declaration means game::ExtensionsTest.
class ExtensionsTest : public ::testing::Test {
 protected:
  static std::string PostFix(int power) { return Extensions::PresentationPostFix(power); }
};

namespace {

// The mantissa is compared within a few float steps, since decimals such as 1.23 have no exact
// binary form; the power must match exactly.
void ExpectScientific(const ScientificFloat& v, float prefix, int power) {
  EXPECT_FLOAT_EQ(v.Prefix(), prefix) << v.ToString();
  EXPECT_EQ(v.Power(), power) << v.ToString();
}

TEST_F(ExtensionsTest, ScientifyKeepsSevenSignificantDigits) {
  ExpectScientific(Extensions::Scientify(1500.0), 1.5f, 3);
  ExpectScientific(Extensions::Scientify(-0.025f), -2.5f, -2);
  ExpectScientific(Extensions::Scientify(123456789.0), 1.234568f, 8);
  // Rounding to seven digits carries through every nine, so the mantissa becomes 1 and the power
  // goes up from 0 to 1.
  ExpectScientific(Extensions::Scientify(9.9999999), 1.0f, 1);
  ExpectScientific(Extensions::Scientify(1e300), 1.0f, 300);
  // 1e-320 is subnormal: the nearest double is about 9.999889e-321, which is why neither the
  // mantissa nor the power matches the literal.
  ExpectScientific(Extensions::Scientify(1e-320), 9.999889f, -321);
  ExpectScientific(Extensions::Scientify(Decimal::Parse("-0.0000123")), -1.23f, -5);
  ExpectScientific(Extensions::Scientify(Decimal(std::int64_t{1050000})), 1.05f, 6);
}

TEST_F(ExtensionsTest, ScientifyOfZeroAndTheSmallestValues) {
  ExpectScientific(Extensions::Scientify(0.0), 0.0f, 0);
  ExpectScientific(Extensions::Scientify(-0.0f), 0.0f, 0);
  // Each overload has its own threshold: the smallest positive double and the smallest positive
  // float both count as zero in their own type.
  ExpectScientific(Extensions::Scientify(std::numeric_limits<double>::denorm_min()), 0.0f, 0);
  ExpectScientific(Extensions::Scientify(std::numeric_limits<float>::denorm_min()), 0.0f, 0);
  ExpectScientific(Extensions::Scientify(Decimal()), 0.0f, 0);
  // The smallest float is not zero as a double.
  ExpectScientific(Extensions::Scientify(static_cast<double>(std::numeric_limits<float>::denorm_min())), 1.401298f, -45);
}

TEST_F(ExtensionsTest, ScientifyOfNaNAndInfinityIsAFormatError) {
  EXPECT_THROW(Extensions::Scientify(std::nan("")), FormatError);
  EXPECT_THROW(Extensions::Scientify(std::numeric_limits<float>::infinity()), FormatError);
  EXPECT_THROW(Extensions::Scientify(-std::numeric_limits<double>::infinity()), FormatError);
  // The constructor that takes one float must refuse NaN with the same error type.
  EXPECT_THROW(ScientificFloat(std::nanf("")), FormatError);
}

TEST_F(ExtensionsTest, ParseScientificFloatReadsDigitsAndLength) {
  struct Case {
    const char* digits;
    float prefix;
    int power;
  };
  // The mantissa is cut after six digits, not rounded: "1234567" gives 1.23456. The power starts
  // as length minus one, so the 30-digit case gives 29. Leading zeros are then normalised away:
  // "00012" is 0.0012 x 10^4, which is 1.2 x 10^1. One bad character makes the whole text zero.
  const Case cases[] = {
      {"1234567", 1.23456f, 6}, {"5", 5.0f, 0},        {"0", 0.0f, 0},        {"", 0.0f, 0},
      {"10", 1.0f, 1},          {"999999", 9.99999f, 5}, {"00012", 1.2f, 1}, {"0000000", 0.0f, 0},
      {"abc", 0.0f, 0},         {"12a", 0.0f, 0},       {"123456789012345678901234567890", 1.23456f, 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    ExpectScientific(Extensions::ParseScientificFloat(c.digits), c.prefix, c.power);
  }
}

TEST_F(ExtensionsTest, ParseScientificFloatStringReadsTheExponentForm) {
  ExpectScientific(Extensions::ParseScientificFloatString("1.5E+3"), 1.5f, 3);
  ExpectScientific(Extensions::ParseScientificFloatString("2.5e-2"), 2.5f, -2);
  // A mantissa of ten or more is normalised: 250 x 10^1 becomes 2.5 x 10^3.
  ExpectScientific(Extensions::ParseScientificFloatString("250e1"), 2.5f, 3);
  ExpectScientific(Extensions::ParseScientificFloatString(" -4e7 "), -4.0f, 7);
  ExpectScientific(Extensions::ParseScientificFloatString("0e0"), 0.0f, 0);
  // Zero drops the power it was written with.
  ExpectScientific(Extensions::ParseScientificFloatString("0e9"), 0.0f, 0);
  // Split at each "e", the first two parts are read and the rest is not.
  ExpectScientific(Extensions::ParseScientificFloatString("1e5e3"), 1.0f, 5);
  ExpectScientific(Extensions::ParseScientificFloatString("2.5E1Ex"), 2.5f, 1);
  // Round trip of the text form.
  const ScientificFloat v(7.25f, -12);
  EXPECT_TRUE(Extensions::ParseScientificFloatString(v.ToString()) == v);
}

TEST_F(ExtensionsTest, ParseScientificFloatStringRefusesBadText) {
  // The cases cover a missing "e", an empty part on either side, a fractional or doubly signed
  // exponent, an exponent beyond int, the name of NaN and a mantissa beyond the float range. In
  // "1ee5" the second part is the empty text between the two letters.
  for (const char* bad : {"", "15", "e5", "1e", "xe5", "1ex", "1.5e3.0", "1ee5", "1e99999999999", "nane0",
                          "1e--3", "99999999999999999999999999999999999999999e0"}) {
    EXPECT_THROW(Extensions::ParseScientificFloatString(bad), FormatError) << bad;
  }
}

TEST_F(ExtensionsTest, RoundAndFloorChangeTheValueInPlace) {
  ScientificFloat v(1.23456f, 3);
  int raised = 0;
  // Counts notifications, so that the rounding below is seen to raise the event exactly once.
  v.PropertyChanged().Add([&] { ++raised; });
  ScientificFloat rounded = Extensions::Round(v, 2);
  // The result is another handle to the object passed in, so v itself now reads 1.23.
  EXPECT_TRUE(rounded.IsSameObject(v));
  ExpectScientific(v, 1.23f, 3);
  EXPECT_EQ(raised, 1);
  ExpectScientific(Extensions::Round(ScientificFloat(1.235f, 5), 2), 1.24f, 5);
  ExpectScientific(Extensions::FloorToInt(ScientificFloat(1.239f, 5), 2), 1.23f, 5);
  // Digits are capped by the size of the power.
  ExpectScientific(Extensions::Round(ScientificFloat(1.56f, 1), 5), 1.6f, 1);
  // A power of 0 leaves no decimals at all, so 1.56 becomes 2 although five digits were asked for.
  ExpectScientific(Extensions::Round(ScientificFloat(1.56f, 0), 5), 2.0f, 0);
  // The cap uses the size of the power without its sign, so -1 allows one decimal. The floor goes
  // towards minus infinity: -1.56 becomes -1.6, not -1.5.
  ExpectScientific(Extensions::FloorToInt(ScientificFloat(-1.56f, -1), 5), -1.6f, -1);
  // A mantissa that rounds up to 10 is kept as it is given.
  ExpectScientific(Extensions::Round(ScientificFloat(9.996f, 4), 2), 10.0f, 4);
  // Digits far beyond what a float holds, or far below: no NaN on the way.
  ExpectScientific(Extensions::Round(ScientificFloat(1.5f, 400), 400), 1.5f, 400);
  ExpectScientific(Extensions::FloorToInt(ScientificFloat(1.5f, -400), std::numeric_limits<int>::max()), 1.5f, -400);
  // A negative digit count rounds the mantissa to 0, but the power stays 400: the result is not
  // normalised again.
  ExpectScientific(Extensions::Round(ScientificFloat(1.5f, 400), -400), 0.0f, 400);
}

TEST_F(ExtensionsTest, RandomScalesWithinTheRange) {
  // A fixed seed makes the 200 draws the same on each run.
  engine::Random::InitState(7);
  const ScientificFloat value(2.0f, 6);
  for (int i = 0; i < 200; ++i) {
    const double r = Extensions::ToDouble(Extensions::Random(value, 0.25f, 0.5f));
    // The factor lies in [1 - 0.25, 0.5 + 1], so 2e6 must land between 1.5e6 and 3e6. The relative
    // slack of 1e-6 allows for float rounding at both ends.
    EXPECT_GE(r, 2e6 * 0.75 * (1 - 1e-6));
    EXPECT_LE(r, 2e6 * 1.5 * (1 + 1e-6));
  }
}

TEST_F(ExtensionsTest, BeautifyGroupsAndSuffixes) {
  struct Case {
    float prefix;
    int power;
    int decimals;
    const char* text;
  };
  // The suffix is chosen before rounding, so 999.999 thousand prints as "1000k" and not "1m".
  // After "t", letter pairs count the groups of three powers: group 5 is "aa", group 31 (power 93)
  // is "ba", group 680 (power 2040) is "zz", and group 681 goes on to three letters.
  const Case cases[] = {
      {1.5f, 3, 1, "1.5k"},     {1.5f, 2, 1, "150"},      {1.234f, 3, 2, "1.23k"},  {1.234f, 4, 2, "12.34k"},
      {1.2345f, 5, 2, "123.45k"}, {9.99999f, 5, 2, "1000k"}, {2.0f, 6, 2, "2m"},      {3.25f, 9, 2, "3.25b"},
      {4.0f, 12, 0, "4t"},      {1.0f, 15, 2, "1aa"},     {1.0f, 18, 2, "1ab"},     {5.0f, 93, 1, "5ba"},
      {1.0f, 2040, 1, "1zz"},   {1.0f, 2043, 1, "1baa"},  {-1.5f, 3, 1, "-1.5k"},   {1.234f, 3, 0, "1k"},
      {5.0f, -2, 2, "0"},       {9.5f, 2, 2, "950"},      {0.0f, 0, 2, "0"},        {-1.5f, 2, 1, "-150"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Extensions::Beautify(ScientificFloat(c.prefix, c.power), c.decimals), c.text)
        << c.prefix << "E" << c.power;
  }
  // The largest value must still produce some text; its exact form is left open.
  EXPECT_NO_THROW(Extensions::Beautify(ScientificFloat::MaxValue(), 2));
}

TEST_F(ExtensionsTest, PresentationPostFixNamesThousandsGroups) {
  // Powers within one group share a suffix, so 0 and 2 both give the empty one.
  EXPECT_EQ(PostFix(0), "");
  EXPECT_EQ(PostFix(2), "");
  EXPECT_EQ(PostFix(3), "k");
  EXPECT_EQ(PostFix(6), "m");
  EXPECT_EQ(PostFix(9), "b");
  EXPECT_EQ(PostFix(12), "t");
  EXPECT_EQ(PostFix(15), "aa");
  EXPECT_EQ(PostFix(18), "ab");
  EXPECT_EQ(PostFix(93), "ba");  // group 31
  // For the largest int the exact suffix is not pinned, just that it holds nothing but lower-case
  // letters.
  EXPECT_EQ(PostFix(std::numeric_limits<int>::max()).find_first_not_of("abcdefghijklmnopqrstuvwxyz"),
            std::string::npos);
}

}  // namespace
}  // namespace game
