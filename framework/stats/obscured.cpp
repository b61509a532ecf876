#include "framework/stats/obscured.h"

#include <chrono>

namespace vtx::detail {

std::uint64_t NextObscuringKey() {
  static std::uint64_t state = [] {
    static int anchor = 0;
    auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return now ^ reinterpret_cast<std::uintptr_t>(&anchor);
  }();
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // A zero key would leave the value in plain sight.
  return z == 0 ? 0x5DEECE66Dull : z;
}

}  // namespace vtx::detail
