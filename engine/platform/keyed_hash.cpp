/*
 * Wraps libsodium's short hash so that keys and results are plain numbers with a fixed byte order,
 * the same on every machine, and starts the library on first use.
 */
#include "engine/platform/keyed_hash.h"

#include <sodium.h>

#include "engine/core/debug.h"

namespace engine {

static_assert(crypto_shorthash_BYTES == 8 && crypto_shorthash_KEYBYTES == sizeof(KeyedHash::ShortKey));

bool KeyedHash::Ready() {
  static const bool ready = [] {
    if (sodium_init() >= 0) return true;
    Debug::LogError("KeyedHash: libsodium could not start");
    return false;
  }();
  return ready;
}

std::uint64_t KeyedHash::Short(const ShortKey& key, const void* data, std::size_t size) {
  Ready();
  unsigned char out[crypto_shorthash_BYTES];
  crypto_shorthash(out, static_cast<const unsigned char*>(data), size, key.data());
  std::uint64_t value = 0;
  // Goes from the last byte down to the first, so out[0] ends up lowest: bytes 01 02 followed by
  // zeros give 0x0201.
  for (std::size_t i = crypto_shorthash_BYTES; i-- > 0;) value = (value << 8) | out[i];
  return value;
}

KeyedHash::ShortKey KeyedHash::ShortKeyOf(std::uint64_t k0, std::uint64_t k1) {
  ShortKey key{};
  for (std::size_t i = 0; i < 8; ++i) {
    key[i] = static_cast<std::uint8_t>(k0 >> (8 * i));
    key[8 + i] = static_cast<std::uint8_t>(k1 >> (8 * i));
  }
  return key;
}

}  // namespace engine
