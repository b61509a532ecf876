#pragma once
// The keyed hashes of the platform layer, all of them libsodium's.
//
// Short is crypto_shorthash (SipHash-2-4): a stable 64-bit keyed fingerprint
// of a short input, for names and ids. It is no checksum of data someone may
// want to forge; sealed values use libsodium's authenticated encryption.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

class KeyedHash {
 public:
  using ShortKey = std::array<std::uint8_t, 16>;

  // The hash as the 64-bit number its 8 bytes are, read little-endian.
  static std::uint64_t Short(const ShortKey& key, const void* data, std::size_t size);
  static std::uint64_t Short(const ShortKey& key, std::string_view data) {
    return Short(key, data.data(), data.size());
  }
  // A key given as two 64-bit halves, each written little-endian, k0 first.
  static ShortKey ShortKeyOf(std::uint64_t k0, std::uint64_t k1);

  // Starts libsodium once; false (and an error logged) if it cannot run.
  static bool Ready();
};

}  // namespace engine
