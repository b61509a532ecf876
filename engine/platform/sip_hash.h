#pragma once
// SipHash-2-4: a small keyed 64-bit hash. The platform layer uses it where it
// needs a stable, keyed fingerprint (obscured preferences, the desktop device
// id). It is a short-input PRF, not a general-purpose cipher.
#include <array>
#include <cstdint>
#include <string_view>

namespace engine {

struct SipKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

std::uint64_t SipHash24(const SipKey& key, const void* data, std::size_t size);

inline std::uint64_t SipHash24(const SipKey& key, std::string_view data) {
  return SipHash24(key, data.data(), data.size());
}

// The key as 16 bytes read little-endian into k0, k1 (the reference layout).
SipKey SipKeyFromBytes(const std::array<std::uint8_t, 16>& bytes);

}  // namespace engine
