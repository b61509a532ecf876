#include "server/core/rate_limit.h"

#include <gtest/gtest.h>

namespace hqserver {
namespace {

TEST(RateLimiterTest, BurstThenRefillOnTheClock) {
  ManualClock clock(1'000'000);
  RateLimiter limiter(2, 3, clock.AsClock());  // 2 per second, bursts of 3
  EXPECT_EQ(limiter.Acquire("a"), 0);
  EXPECT_EQ(limiter.Acquire("a"), 0);
  EXPECT_EQ(limiter.Acquire("a"), 0);
  EXPECT_EQ(limiter.Acquire("a"), 1);  // empty: one token is half a second away, rounded up
  EXPECT_EQ(limiter.Acquire("b"), 0);  // callers do not share buckets
  clock.Advance(500);
  EXPECT_EQ(limiter.Acquire("a"), 0);
  EXPECT_GT(limiter.Acquire("a"), 0);
  clock.Advance(60'000);  // refills to the burst, not beyond
  for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.Acquire("a"), 0);
  EXPECT_GT(limiter.Acquire("a"), 0);
}

TEST(RateLimiterTest, SlowRatesGiveLongerRetryAfter) {
  ManualClock clock(0);
  RateLimiter limiter(0.1, 1, clock.AsClock());
  EXPECT_EQ(limiter.Acquire("x"), 0);
  EXPECT_EQ(limiter.Acquire("x"), 10);
}

TEST(RateLimiterTest, ZeroRateIsOff) {
  ManualClock clock(0);
  RateLimiter limiter(0, 1, clock.AsClock());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(limiter.Acquire("x"), 0);
}

}  // namespace
}  // namespace hqserver
