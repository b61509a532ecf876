/*
 * Checks the easing curves by sampling and the name table by round trips. One table of expected
 * midpoints drives both the curve test and the name test, so a curve added there is covered by
 * both.
 */
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
struct Case {
  Ease ease;
  float mid;  // value at t = 0.5
};

// The midpoints are the closed forms of each curve at one half.
const Case kCases[] = {
    {Ease::Linear, 0.5f},        {Ease::InSine, 0.292893f},    {Ease::OutSine, 0.707107f},
    {Ease::InOutSine, 0.5f},     {Ease::InQuad, 0.25f},        {Ease::OutQuad, 0.75f},
    {Ease::InOutQuad, 0.5f},     {Ease::InCubic, 0.125f},      {Ease::OutCubic, 0.875f},
    {Ease::InOutCubic, 0.5f},    {Ease::InQuart, 0.0625f},     {Ease::OutQuart, 0.9375f},
    {Ease::InOutQuart, 0.5f},    {Ease::InQuint, 0.03125f},    {Ease::OutQuint, 0.96875f},
    {Ease::InOutQuint, 0.5f},    {Ease::InExpo, 0.03125f},     {Ease::OutExpo, 0.96875f},
    {Ease::InOutExpo, 0.5f},     {Ease::InCirc, 0.133975f},    {Ease::OutCirc, 0.866025f},
    {Ease::InOutCirc, 0.5f},     {Ease::InBack, -0.0876975f},  {Ease::OutBack, 1.0876975f},
    {Ease::InOutBack, 0.5f},     {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
    {Ease::InOutElastic, 0.5f},  {Ease::InBounce, 0.234375f},  {Ease::OutBounce, 0.765625f},
    {Ease::InOutBounce, 0.5f},   {Ease::Flash, 0.5f},          {Ease::InFlash, 0.25f},
    {Ease::OutFlash, 0.75f},     {Ease::InOutFlash, 0.5f},
};
}  // namespace

// The flash curves can share the end checks because the default amount of 0 gives a single run,
// which ends at 1.
TEST(EaseTest, EveryCurveRunsFromZeroToOneThroughItsMidpoint) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)));
    EXPECT_FLOAT_EQ(Evaluate(c.ease, 0), 0);
    EXPECT_FLOAT_EQ(Evaluate(c.ease, 1), 1);
    // An absolute tolerance, since the table's irrational midpoints are rounded to about six
    // decimals.
    EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.mid, 1e-5f);
    // Out of range progress is held at the ends, not extrapolated.
    EXPECT_FLOAT_EQ(Evaluate(c.ease, -0.5f), 0);
    EXPECT_FLOAT_EQ(Evaluate(c.ease, 1.5f), 1);
  }
}

TEST(EaseTest, NamesRoundTripAndUnknownNamesAreRefused) {
  for (const Case& c : kCases) {
    Ease back = Ease::Linear;
    ASSERT_TRUE(EaseFromName(EaseName(c.ease), back)) << EaseName(c.ease);
    EXPECT_EQ(back, c.ease);
  }
  // Neither EaseName's fallback nor the default ease, so a failed lookup that wrote either one
  // would show.
  Ease out = Ease::InQuad;
  EXPECT_FALSE(EaseFromName("OutWobble", out));
  EXPECT_EQ(out, Ease::InQuad);
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

// At 0.3 an overshoot of 3 gives 4 * 0.027 - 3 * 0.09 = -0.162, against about -0.080 with the
// default.
TEST(EaseTest, BackOvershootAndFlashCountAreTunable) {
  // A stronger overshoot dips further below the start.
  EXPECT_LT(Evaluate(Ease::InBack, 0.3f, {3.0f}), Evaluate(Ease::InBack, 0.3f));
  // Two flashes: up to the end and back to the start.
  EXPECT_FLOAT_EQ(Evaluate(Ease::Flash, 0.5f, {2}), 1);
  // 0.75 * 2 = 1.5 is halfway through the second, returning run.
  EXPECT_FLOAT_EQ(Evaluate(Ease::Flash, 0.75f, {2}), 0.5f);
  EXPECT_FLOAT_EQ(Evaluate(Ease::Flash, 1, {2}), 0);
  // An odd count finishes on an outward run, hence 1 where two flashes gave 0.
  EXPECT_FLOAT_EQ(Evaluate(Ease::Flash, 1, {3}), 1);
}
