/*
 * Checks ScientificFloat through its public interface: normalisation and saturation on
 * construction, shared handles, change events, arithmetic, ordering and conversions. Most results
 * go through ExpectValue, which compares mantissa and power separately, so a right value in the
 * wrong form fails too. IsSameObject checks tell whether a result is an operand's own object or a
 * new one, which matters because setters act on every handle of an object. Each test builds its
 * own numbers and relies on no other.
 */
#include "game/economy/scientific_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "game/economy/extensions.h"

namespace game {
namespace {

// Spelled out again here so that a change to the thrown message shows up as a failure.
constexpr const char* kPrefixError = "Prefix of a scientific expression should be higher than 1!";

// The mantissa is compared within a few float steps, because scaling by powers of ten rounds; the
// power must match exactly. An absent value throws from Prefix().
void ExpectValue(const ScientificFloat& v, float prefix, int power) {
  EXPECT_FLOAT_EQ(v.Prefix(), prefix) << v.ToString();
  EXPECT_EQ(v.Power(), power) << v.ToString();
}

TEST(ScientificFloatTest, ConstructorNormalises) {
  struct Case {
    float prefix;
    int power;
    float expectedPrefix;
    int expectedPower;
  };
  // 99.999999f is already 100.0f once stored as a float, so it yields (1, 2). 1e-45f is the
  // smallest subnormal float, about 1.4012985e-45, which is where its mantissa comes from.
  const Case cases[] = {
      {0.05f, 0, 5.0f, -2},   {250.0f, 1, 2.5f, 3},   {-250.0f, 1, -2.5f, 3}, {1.0f, 7, 1.0f, 7},
      {9.99999f, 0, 9.99999f, 0}, {0.0f, 12, 0.0f, 0}, {-0.0f, 3, 0.0f, 0},  {1000.0f, 0, 1.0f, 3},
      {1e-45f, 0, 1.4012985f, -45}, {99.999999f, 0, 1.0f, 2},
  };
  for (const auto& c : cases) ExpectValue(ScientificFloat(c.prefix, c.power), c.expectedPrefix, c.expectedPower);
  EXPECT_EQ(ScientificFloat(0.05f, 0).ToString(), "5E-2");
  EXPECT_EQ(ScientificFloat(250.0f, 1).ToString(), "2.5E+3");
}

TEST(ScientificFloatTest, NaNIsKeptAndInfinitePrefixIsAnArgumentError) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ScientificFloat notANumber(nan, 0);
  EXPECT_TRUE(std::isnan(notANumber.Prefix()));
  EXPECT_EQ(notANumber.Power(), 0);
  // A NaN keeps its power, unlike zero, whose power is reset.
  EXPECT_EQ(ScientificFloat(nan, 7).Power(), 7);
  // The powers are 2 apart, so this takes the computed path and not the shortcut, which would hand
  // back an operand.
  EXPECT_TRUE(std::isnan((notANumber + ScientificFloat(1.0f, 2)).Prefix())) << "arithmetic carries it on";
  EXPECT_TRUE(std::isnan((notANumber * ScientificFloat(3.0f, 1)).Prefix()));
  EXPECT_EQ(static_cast<std::uint64_t>(notANumber), 0u);
  for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    try {
      ScientificFloat v(bad, 0);
      // Reached only if the constructor did not throw. The try block is there to read the message,
      // which EXPECT_THROW would not show.
      FAIL() << "accepted " << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), kPrefixError);
    }
  }
}

TEST(ScientificFloatTest, PowerBeyondIntRangeSaturates) {
  const int top = std::numeric_limits<int>::max();
  const int bottom = std::numeric_limits<int>::min();
  // Normalising 250 asks for a power two above the top, so the value saturates and keeps its sign
  // in the next line.
  ExpectValue(ScientificFloat(250.0f, top), 9.99999f, top);
  ExpectValue(ScientificFloat(-250.0f, top), -9.99999f, top);
  // 0.5 needs one power less than the smallest int, and falling below the range gives zero.
  ExpectValue(ScientificFloat(0.5f, bottom), 0.0f, 0);
  ExpectValue(ScientificFloat::MaxValue() * ScientificFloat::MaxValue(), 9.99999f, top);
  EXPECT_TRUE(ScientificFloat::MinValue() * ScientificFloat::MinValue() == ScientificFloat::Zero());
  // The power works out as 1 + 2147483648 - 1 = 2147483648, one above the top. It also covers
  // negating the smallest int, which needs 64 bits.
  ExpectValue(ScientificFloat(5.0f, 1) / ScientificFloat::MinValue(), 9.99999f, top);
  // The mantissas add up to about 20, and the carry into the power is what passes the limit.
  ExpectValue(ScientificFloat::MaxValue() + ScientificFloat::MaxValue(), 9.99999f, top);
}

TEST(ScientificFloatTest, HandlesShareOneObjectAndCloneDoesNot) {
  ScientificFloat a(1.5f, 3);
  ScientificFloat b = a;
  EXPECT_TRUE(a.IsSameObject(b));
  // A write through b has to be visible through a, while the later write to the clone must leave a
  // alone.
  b.SetPrefix(2.0f);
  EXPECT_EQ(a.Prefix(), 2.0f);
  ScientificFloat c = a.Clone();
  EXPECT_FALSE(c.IsSameObject(a));
  c.SetPower(9);
  EXPECT_EQ(a.Power(), 3);
}

TEST(ScientificFloatTest, ConstantsAreNewObjectsAtEachAccess) {
  ScientificFloat zero = ScientificFloat::Zero();
  // Would spoil every later zero if Zero() handed out one shared constant.
  zero.SetPrefix(4.0f);
  ExpectValue(ScientificFloat::Zero(), 0.0f, 0);
  EXPECT_FALSE(ScientificFloat::MaxValue().IsSameObject(ScientificFloat::MaxValue()));
  ExpectValue(ScientificFloat::MaxValue(), 9.99999f, std::numeric_limits<int>::max());
  ExpectValue(ScientificFloat::MinValue(), 9.99999f, std::numeric_limits<int>::min());
  EXPECT_FALSE(ScientificFloat::MinValue() > ScientificFloat::Zero());  // the power decides first
}

TEST(ScientificFloatTest, PropertyChangedOnlyOnRealChange) {
  ScientificFloat v(1.5f, 3);
  int raised = 0;
  // The handler captures only the counter. Capturing a handle to v would keep the number alive
  // through its own event.
  v.PropertyChanged().Add([&] { ++raised; });
  v.SetPrefix(1.5f);
  v.SetPower(3);
  // Storing the values already present raises nothing.
  EXPECT_EQ(raised, 0);
  v.SetPrefix(2.5f);
  v.SetPower(4);
  EXPECT_EQ(raised, 2);
  v.SetPrefix(std::numeric_limits<float>::quiet_NaN());
  // The second NaN counts as no change, so the two calls add a single event.
  v.SetPrefix(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(raised, 3);
  // Another handle to the same object sees the same event.
  ScientificFloat alias = v;
  alias.SetPower(5);
  EXPECT_EQ(raised, 4);
}

TEST(ScientificFloatTest, Addition) {
  ExpectValue(ScientificFloat(1.5f, 3) + ScientificFloat(2.5f, 2), 1.75f, 3);
  ExpectValue(ScientificFloat(9.0f, 0) + ScientificFloat(1.0f, 0), 1.0f, 1);
  ExpectValue(ScientificFloat(1.0f, -2) + ScientificFloat(2.0f, -2), 3.0f, -2);
  ExpectValue(ScientificFloat(5.0f, 0) + ScientificFloat(-5.0f, 0), 0.0f, 0);
  // 1000 - 900: at power 2 the terms are 10 and -9, which leaves 1 with power 2.
  ExpectValue(ScientificFloat(1.0f, 3) + ScientificFloat(-9.0f, 2), 1.0f, 2);
  // The sum -0.5 has a negative logarithm, so the mantissa grows to -5 and the power drops to -1.
  ExpectValue(ScientificFloat(1.0f, 0) + ScientificFloat(-1.5f, 0), -5.0f, -1);
  // Exactly 30 powers apart is still computed; the 1 is lost in rounding beside 1e30.
  ExpectValue(ScientificFloat(1.0f, 30) + ScientificFloat(1.0f, 0), 1.0f, 30);
}

TEST(ScientificFloatTest, FarApartPowersTakeTheShortcut) {
  ScientificFloat big(5.0f, 40);
  ScientificFloat small(1.0f, 2);
  ScientificFloat sum = big + small;
  EXPECT_TRUE(sum.IsSameObject(big));
  EXPECT_TRUE((small + big).IsSameObject(big));
  // Here the larger operand is subtracted, so the result is its negation and must be a new object;
  // flipping the sign in place would change big.
  ScientificFloat difference = small - big;
  ExpectValue(difference, -5.0f, 40);
  EXPECT_FALSE(difference.IsSameObject(big));
  EXPECT_TRUE((big - small).IsSameObject(big));
  // 31 powers apart is a shortcut, 30 is not.
  ExpectValue(ScientificFloat(1.0f, 31) - ScientificFloat(1.0f, 0), 1.0f, 31);
  // Both gaps give the same kind of answer, the larger term unchanged; the two lines cover the
  // shortcut and the computed path on either side of the limit.
  ExpectValue(ScientificFloat(1.0f, 30) - ScientificFloat(1.0f, 0), 1.0f, 30);
}

TEST(ScientificFloatTest, Subtraction) {
  ExpectValue(ScientificFloat(1.5f, 3) - ScientificFloat(5.0f, 2), 1.0f, 3);
  // Full cancellation gives the plain zero (0, 0) and does not keep the operands' power 2.
  ExpectValue(ScientificFloat(1.0f, 2) - ScientificFloat(1.0f, 2), 0.0f, 0);
  ExpectValue(ScientificFloat(1.0f, 2) - ScientificFloat(1.5f, 2), -5.0f, 1);
}

TEST(ScientificFloatTest, MultiplicationAndDivision) {
  ExpectValue(ScientificFloat(2.0f, 3) * ScientificFloat(3.0f, 4), 6.0f, 7);
  // 5 x 4 = 20 moves one power out of the mantissa: 3 - 1 + 1 = 3.
  ExpectValue(ScientificFloat(5.0f, 3) * ScientificFloat(4.0f, -1), 2.0f, 3);
  ExpectValue(ScientificFloat(-5.0f, 3) * ScientificFloat(4.0f, 0), -2.0f, 4);
  ExpectValue(ScientificFloat::Zero() * ScientificFloat(4.0f, 9), 0.0f, 0);
  ExpectValue(ScientificFloat(6.0f, 7) / ScientificFloat(3.0f, 4), 2.0f, 3);
  ExpectValue(ScientificFloat(1.0f, 0) / ScientificFloat(4.0f, 0), 2.5f, -1);
  // 1 / -20: the factor 10 / -2 is -5 and the power is 0 - 1 - 1 = -2.
  ExpectValue(ScientificFloat(1.0f, 0) / ScientificFloat(-2.0f, 1), -5.0f, -2);
  // A zero dividend wins over a zero divisor; the throw below needs a non-zero dividend.
  ExpectValue(ScientificFloat::Zero() / ScientificFloat::Zero(), 0.0f, 0);
  EXPECT_THROW(ScientificFloat(1.0f, 0) / ScientificFloat::Zero(), DivideByZeroError);
}

TEST(ScientificFloatTest, RemainderCutsTheQuotient) {
  ExpectValue(ScientificFloat(7.0f, 0) % ScientificFloat(3.0f, 0), 1.0f, 0);
  // The quotient is about 6.67E-1. Its negative power marks it as below one, so it is cut to zero
  // and the dividend comes back whole.
  ExpectValue(ScientificFloat(2.0f, 0) % ScientificFloat(3.0f, 0), 2.0f, 0);
  // 10/3 as a float is slightly low, but multiplied by 9 it rounds to exactly 30. Were it to stay
  // below, the quotient would be cut to 2 and the remainder would be 3.
  ExpectValue(ScientificFloat(9.0f, 0) % ScientificFloat(3.0f, 0), 0.0f, 0);
  // The quotient is cut to its mantissa's whole part, not to a whole number.
  ExpectValue(ScientificFloat(7.5f, 3) % ScientificFloat(3.0f, 0), 1.5f, 3);
  EXPECT_THROW(ScientificFloat(7.0f, 0) % ScientificFloat::Zero(), DivideByZeroError);
}

TEST(ScientificFloatTest, OrderLetsThePowerDecideFirst) {
  const ScientificFloat a(5.0f, 3), b(2.0f, 3), c(9.0f, 2), negative(-5.0f, 4), zero;
  EXPECT_TRUE(a > b);
  EXPECT_TRUE(a > c);
  EXPECT_TRUE(b < a);
  EXPECT_TRUE(negative > a);  // power 4 beats power 3 whatever the sign
  EXPECT_TRUE(zero < ScientificFloat(1.0f, 1));
  // Zero has power 0, which beats the power -1 of 0.1.
  EXPECT_TRUE(zero > ScientificFloat(1.0f, -1));
  EXPECT_TRUE(a >= a.Clone());
  EXPECT_TRUE(a <= a.Clone());
  EXPECT_FALSE(a < a.Clone());
  // Max and Min return the argument's own object, so identity is checked here and not just value.
  EXPECT_TRUE(ScientificFloat::Max(a, b).IsSameObject(a));
  EXPECT_TRUE(ScientificFloat::Min(a, b).IsSameObject(b));
  EXPECT_TRUE(ScientificFloat::Max(a, a.Clone()).IsSameObject(a) == false);  // equal: the second
}

TEST(ScientificFloatTest, EqualityWithAbsentAndZeroValues) {
  const ScientificFloat absent(nullptr), other(nullptr), one(1.0f, 0);
  EXPECT_TRUE(absent == other);
  EXPECT_FALSE(absent != other);
  EXPECT_FALSE(absent == one);
  EXPECT_FALSE(one == absent);
  EXPECT_TRUE(one != absent);
  EXPECT_TRUE(one == ScientificFloat(1.0f, 0));
  EXPECT_FALSE(one == ScientificFloat(1.0f, 1));
  ScientificFloat zeroWithPower = ScientificFloat(5.0f, 3);
  // Leaves a zero with power 3, a form the constructor would have reset to (0, 0). Equality must
  // ignore that power.
  zeroWithPower.SetPrefix(0);
  EXPECT_TRUE(zeroWithPower == ScientificFloat::Zero());
  // Ordering, arithmetic and text need a number and throw for an absent handle, while == and !=
  // above accept one.
  EXPECT_THROW((void)(absent < one), NullValueError);
  EXPECT_THROW((void)(absent + one), NullValueError);
  EXPECT_THROW((void)absent.ToString(), NullValueError);
}

TEST(ScientificFloatTest, ImplicitConversionsGoThroughTheExponentText) {
  // The reference parameter forces each argument through its implicit conversion. The returned
  // copy shares the temporary's object and keeps it alive.
  auto sum = [](const ScientificFloat& v) { return v; };
  ExpectValue(sum(1500), 1.5f, 3);
  ExpectValue(sum(std::int64_t{-12345678}), -1.234568f, 7);
  // The magnitude of this value is one more than the largest int64_t, so negating it in 64 signed
  // bits would overflow on the way.
  ExpectValue(sum(std::numeric_limits<std::int64_t>::min()), -9.223372f, 18);
  ExpectValue(sum(0.025), 2.5f, -2);
  ExpectValue(sum(0.025f), 2.5f, -2);
  ExpectValue(sum(0), 0.0f, 0);
  // 1.2345675 is a tie at seven digits and rounds away from zero.
  ExpectValue(sum(Decimal::Parse("12345.675")), 1.234568f, 4);
  // The plain 500 is converted to a ScientificFloat before the addition.
  ExpectValue(ScientificFloat(1.0f, 3) + 500, 1.5f, 3);
}

TEST(ScientificFloatTest, ExplicitConversions) {
  EXPECT_DOUBLE_EQ(static_cast<double>(ScientificFloat(1.5f, 3)), 1500.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(ScientificFloat(2.5f, -2)), 0.025);
  EXPECT_EQ(static_cast<std::uint64_t>(ScientificFloat(1.5f, 3)), 1500u);
  EXPECT_EQ(static_cast<std::uint64_t>(ScientificFloat(-1.5f, 3)), 0u);
  // 1e30 is beyond 2^64, so the conversion stops at the largest unsigned value.
  EXPECT_EQ(static_cast<std::uint64_t>(ScientificFloat(1.0f, 30)), std::numeric_limits<std::uint64_t>::max());
  // Powers this extreme leave the double range: 10 to the largest int is infinite, and to the
  // smallest it is 0.
  EXPECT_EQ(static_cast<double>(ScientificFloat::MaxValue()), std::numeric_limits<double>::infinity());
  EXPECT_EQ(static_cast<double>(ScientificFloat::MinValue()), 0.0);
}

TEST(ScientificFloatTest, ToStringSignsThePower) {
  EXPECT_EQ(ScientificFloat(1.5f, 3).ToString(), "1.5E+3");
  EXPECT_EQ(ScientificFloat(2.5f, -2).ToString(), "2.5E-2");
  // Power 0 counts as non-negative and gets the plus sign.
  EXPECT_EQ(ScientificFloat().ToString(), "0E+0");
  EXPECT_EQ(ScientificFloat(-1.23456f, 12).ToString(), "-1.23456E+12");
}

}  // namespace
}  // namespace game
