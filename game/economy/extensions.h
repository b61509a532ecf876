#pragma once
// Conversion, parsing, rounding and display of ScientificFloat.
#include <string>
#include <string_view>

#include "game/economy/decimal.h"
#include "game/economy/scientific_float.h"

namespace game {

class Extensions {
 public:
  Extensions() = delete;

  // Through the number's "E" text (seven significant digits, halves away
  // from zero). Zero (for a float or double: magnitude at most the smallest
  // positive one) gives zero; NaN and infinities have no exponent part and
  // throw FormatError.
  static ScientificFloat Scientify(const Decimal& value);
  static ScientificFloat Scientify(float value);
  static ScientificFloat Scientify(double value);

  // A string of decimal digits: its first six digits and its length.
  // "1234567" -> 1.23456E+6; text that does not read as a number gives zero.
  static ScientificFloat ParseScientificFloat(std::string_view digits);
  // "1.5e3" / "1.5E+3"; throws FormatError without exactly one "e" part or
  // with a part that does not read as a float / int.
  static ScientificFloat ParseScientificFloatString(std::string_view text);

  // value x a uniform draw from [1 - min, max + 1] (the engine's random stream).
  static ScientificFloat Random(const ScientificFloat& value, float min, float max);
  // Both change `value` itself (every handle to it) and return it.
  static ScientificFloat Round(ScientificFloat value, int digits);
  static ScientificFloat FloorToInt(ScientificFloat value, int digits);
  static double ToDouble(const ScientificFloat& value);

  // Below 10^3 the whole number with group separators ("150", "1,234");
  // above, the mantissa of the thousands group with at most `decimalPlaces`
  // decimals and its suffix ("1.5k", "12m", "3.25aa").
  static std::string Beautify(const ScientificFloat& data, int decimalPlaces);

 private:
  friend class ExtensionsTest;
  static std::string PresentationPostFix(int power);
};

}  // namespace game
