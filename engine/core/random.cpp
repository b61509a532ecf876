/*
 * One generator state, held in a function-local static, feeds every draw: NextUInt advances it,
 * and the integer, float, sphere and circle functions shape its output. The same seed therefore
 * repeats the same results only if the calls come in the same order.
 */
#include "engine/core/random.h"

#include <cmath>

namespace engine {
namespace {
struct XorShift128 {
  std::uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;
};
XorShift128& Stream() {
  static XorShift128 s;
  return s;
}
}  // namespace

void Random::InitState(std::uint32_t seed) {
  auto& s = Stream();
  // Spread the seed over the four words (Mersenne-style initialisation).
  s.x = seed;
  s.y = s.x * 1812433253u + 1;
  s.z = s.y * 1812433253u + 1;
  s.w = s.z * 1812433253u + 1;
  // Xorshift maps an all-zero state to itself, so one word must be nonzero.
  if ((s.x | s.y | s.z | s.w) == 0) s.w = 1;
}

std::uint32_t Random::NextUInt() {
  auto& s = Stream();
  std::uint32_t t = s.x ^ (s.x << 11);
  s.x = s.y;
  s.y = s.z;
  s.z = s.w;
  s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
  return s.w;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened to 64 bits because the full int range overflows an int. Range(-2, 3) has span 5, so a
  // draw of 7 gives 0.
  auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(NextUInt() % span));
}

float Random::Value() { return static_cast<float>(NextUInt() & 0x7FFFFF) / static_cast<float>(0x7FFFFF); }

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

Vector3 Random::OnUnitSphere() {
  float z = Range(-1.0f, 1.0f);
  float a = Range(0.0f, 2.0f * Mathf::PI);
  float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

// Volume grows with the radius cubed: a Value of 0.125 gives radius 0.5.
Vector3 Random::InsideUnitSphere() { return OnUnitSphere() * std::cbrt(Value()); }

Vector2 Random::InsideUnitCircle() {
  float a = Range(0.0f, 2.0f * Mathf::PI);
  // Area grows with the radius squared, so the root keeps points from crowding the centre.
  float r = std::sqrt(Value());
  return {r * std::cos(a), r * std::sin(a)};
}

}  // namespace engine
