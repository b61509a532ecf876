#pragma once
// The short price text of the upgrade buttons: two decimals, rounded
// (halves to even), suffixes K to Q: 1500000 -> "1.5M".
#include <cstdint>
#include <string>

#include "engine/core/behaviour.h"

namespace game {

class KiloFormatHelper : public engine::Behaviour {
 public:
  // Their names are printed; v (no suffix) stands for the plain number.
  enum class suffixes { v = 0, K = 1, M = 2, B = 3, T = 4, Q = 5 };

  KiloFormatHelper() = default;

  // Zero and negative numbers come back as their plain digits.
  static std::string KiloFormat(std::int64_t number);
  static const char* SuffixName(suffixes suffix);
};

}  // namespace game
