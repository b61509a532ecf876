/*
 * Hashes a byte range under a 128-bit key. SipHash24 spreads the key over four state words,
 * absorbs the input in eight-byte blocks, adds a last block that carries the length, and folds the
 * state into 64 bits. Words are assembled byte by byte as little-endian, so the result does not
 * depend on the machine's byte order.
 */
#include "engine/platform/sip_hash.h"

#include <cstring>

namespace engine {
namespace {

constexpr std::uint64_t Rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

std::uint64_t ReadLe64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void Round() {
    v0 += v1;
    v1 = Rotl(v1, 13);
    v1 ^= v0;
    v0 = Rotl(v0, 32);
    v2 += v3;
    v3 = Rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotl(v1, 17);
    v1 ^= v2;
    v2 = Rotl(v2, 32);
  }

  void Absorb(std::uint64_t m) {
    v3 ^= m;
    Round();
    Round();
    v0 ^= m;
  }
};

}  // namespace

std::uint64_t SipHash24(const SipKey& key, const void* data, std::size_t size) {
  SipState s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
             key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
  const auto* in = static_cast<const std::uint8_t*>(data);
  const std::size_t whole = size - size % 8;
  for (std::size_t i = 0; i < whole; i += 8) s.Absorb(ReadLe64(in + i));

  std::uint8_t tail[8] = {};
  if (size > whole) std::memcpy(tail, in + whole, size - whole);
  // For 15 bytes, whole is 8 and this block holds the last seven bytes plus 15 on top. A size
  // divisible by eight still absorbs it, with zeros below the length.
  tail[7] = static_cast<std::uint8_t>(size & 0xff);
  s.Absorb(ReadLe64(tail));

  s.v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) s.Round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

SipKey SipKeyFromBytes(const std::array<std::uint8_t, 16>& bytes) {
  return SipKey{ReadLe64(bytes.data()), ReadLe64(bytes.data() + 8)};
}

}  // namespace engine
