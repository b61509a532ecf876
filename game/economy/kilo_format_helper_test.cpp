/*
 * Pins the short price text: two decimals, ties to even, suffixes K to Q, and plain digits for
 * zero and negatives. The last test also uses the class as a component of a game object.
 */
#include "game/economy/kilo_format_helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/core/world.h"

namespace game {
namespace {

TEST(KiloFormatHelperTest, RoundsToHundredthsWithSuffix) {
  struct Case {
    std::int64_t number;
    const char* text;
  };
  // 1236 is 123 hundredths with remainder 6 of 10, so it rounds up to "1.24K". Beyond Q there is
  // no further suffix, so the largest value keeps four whole digits.
  const Case cases[] = {
      {1, "1"},
      {999, "999"},
      {1000, "1K"},
      {5000, "5K"},
      {15000, "15K"},
      {1234, "1.23K"},
      {1236, "1.24K"},
      {1500000, "1.5M"},
      {999994, "999.99K"},
      {999995, "1000K"},  // rounds up within the group; the group is chosen first
      {2000000000, "2B"},
      {7250000000000LL, "7.25T"},
      {1000000000000000LL, "1Q"},
      {std::numeric_limits<std::int64_t>::max(), "9223.37Q"},
  };
  for (const auto& c : cases) EXPECT_EQ(KiloFormatHelper::KiloFormat(c.number), c.text) << c.number;
}

// Exactly halfway between two hundredths goes to the even one; anything past
// halfway goes up. With binary fractions 1.005 and 1.015 would not be ties.
TEST(KiloFormatHelperTest, TiesGoToEven) {
  // 1005 is 100 hundredths and exactly half; 100 is even and stays. 1015 has the odd 101 and goes
  // up to 102.
  EXPECT_EQ(KiloFormatHelper::KiloFormat(1005), "1K");
  EXPECT_EQ(KiloFormatHelper::KiloFormat(1015), "1.02K");
  EXPECT_EQ(KiloFormatHelper::KiloFormat(1025), "1.02K");
  EXPECT_EQ(KiloFormatHelper::KiloFormat(1035), "1.04K");
  EXPECT_EQ(KiloFormatHelper::KiloFormat(1005000), "1M");
  EXPECT_EQ(KiloFormatHelper::KiloFormat(1005001), "1.01M");
  EXPECT_EQ(KiloFormatHelper::KiloFormat(1015000), "1.02M");
}

TEST(KiloFormatHelperTest, ZeroAndNegativeStayPlainDigits) {
  EXPECT_EQ(KiloFormatHelper::KiloFormat(0), "0");
  EXPECT_EQ(KiloFormatHelper::KiloFormat(-5), "-5");
  EXPECT_EQ(KiloFormatHelper::KiloFormat(-1500000), "-1500000");
  // The smallest value has no positive counterpart, so its text must come without negating it.
  EXPECT_EQ(KiloFormatHelper::KiloFormat(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(KiloFormatHelperTest, IsASceneComponent) {
  engine::World world;
  // AddComponent needs a component type, which is why the otherwise static class derives from
  // Behaviour.
  auto* helper = world.CreateGameObject("Prices")->AddComponent<KiloFormatHelper>();
  EXPECT_EQ(helper->KiloFormat(15000), "15K");
  EXPECT_STREQ(KiloFormatHelper::SuffixName(KiloFormatHelper::suffixes::Q), "Q");
}

}  // namespace
}  // namespace game
