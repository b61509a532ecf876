#pragma once
// An exact base-ten number: a 96-bit magnitude scaled by 10^-scale
// (scale 0..28), the range that money and conversion code passes around.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/economy/number_text.h"

namespace game {

class Decimal {
 public:
  Decimal() = default;
  Decimal(std::int64_t value);  // NOLINT: converts implicitly, like any integer
  Decimal(int value) : Decimal(static_cast<std::int64_t>(value)) {}  // NOLINT

  // Reads [white space][sign]digits[.digits][white space]; throws FormatError
  // for any other text and for values beyond 96 bits or 28 decimals.
  static Decimal Parse(std::string_view text);

  bool IsZero() const { return _magnitude == 0; }
  bool IsNegative() const { return _negative && _magnitude != 0; }
  int Scale() const { return _scale; }
  // Significant digits and scale, for formatting.
  number_text::DecimalDigits Digits() const;
  // Plain text: "-12.50" keeps the stored scale.
  std::string ToString() const;

 private:
  unsigned __int128 _magnitude = 0;
  int _scale = 0;
  bool _negative = false;
};

}  // namespace game
