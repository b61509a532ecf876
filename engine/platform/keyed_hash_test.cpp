#include "engine/platform/keyed_hash.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// libsodium's short hash is SipHash-2-4: the reference vectors (key 00 01 ..
// 0f, message 00 01 .. (n-1)), so everything keyed with it before reads the
// same.
TEST(KeyedHashTest, ShortIsSipHash24ByTheReferenceVectors) {
  KeyedHash::ShortKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(KeyedHash::ShortKeyOf(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL), key);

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
    EXPECT_EQ(KeyedHash::Short(key, message.data(), message.size()), c.expected) << "length " << c.length;
  }
  EXPECT_NE(KeyedHash::Short(KeyedHash::ShortKeyOf(1, 2), "CurrencyAmount"),
            KeyedHash::Short(KeyedHash::ShortKeyOf(1, 3), "CurrencyAmount"));
}

}  // namespace
}  // namespace engine
