#include "engine/platform/sip_hash.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// The reference vectors: key 00 01 .. 0f, message 00 01 .. (n-1).
TEST(SipHashTest, MatchesReferenceVectors) {
  std::array<std::uint8_t, 16> keyBytes{};
  for (int i = 0; i < 16; ++i) keyBytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const SipKey key = SipKeyFromBytes(keyBytes);

  struct Case {
    std::size_t length;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {0, 0x726fdb47dd0e0e31ULL},   // empty
      {1, 0x74f839c593dc67fdULL},   // shorter than a block
      {8, 0x93f5f5799a932462ULL},   // exactly one block
      {15, 0xa129ca6149be45e5ULL},  // a block and a tail of seven
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> message(c.length);
    for (std::size_t i = 0; i < c.length; ++i) message[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(SipHash24(key, message.data(), message.size()), c.expected) << "length " << c.length;
  }
}

TEST(SipHashTest, KeyChangesTheHash) {
  EXPECT_NE(SipHash24(SipKey{1, 2}, "CurrencyAmount"), SipHash24(SipKey{1, 3}, "CurrencyAmount"));
}

}  // namespace
}  // namespace engine
