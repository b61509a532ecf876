#pragma once
// Number-to-text and text-to-number routines shared by the money formatters
// and the scientific-number library. They reproduce the English-language
// culture's texts exactly ("." as decimal point, "," as group separator) and
// never go through the C library's locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game::number_text {

// A decimal number as significant digits: value = 0.d1d2d3... x 10^scale.
// Zero has no digits.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int scale = 0;
};

// The exact decimal expansion of a finite double.
DecimalDigits ExactDigits(double value);
// The exact digits of an unsigned integer.
DecimalDigits IntegerDigits(std::uint64_t magnitude, bool negative);
// Rounds to the first `count` significant digits, halves away from zero.
void RoundSignificant(DecimalDigits& number, int count);
// Rounds to `decimals` digits after the point, halves away from zero.
void RoundDecimals(DecimalDigits& number, int decimals);

// "1,234,567" style: group separators, no decimals, halves away from zero.
// A value that rounds to zero is written "0", never "-0".
std::string GroupedInteger(double value);

// The standard exponent format "E" (six decimals, sign and at least three
// exponent digits): 1500 -> "1.500000E+003". `number` must not be zero.
std::string ExponentText(DecimalDigits number);

// The culture's default text of a double / float: the shortest text that
// reads back as the same value, in fixed notation unless the exponent is at
// least 15 (7 for a float) or below -5, then as "1.5E+20" / "1E-05".
std::string DefaultText(double value);
std::string DefaultText(float value);

// The custom format "0.#...#" with `optionalDecimals` '#'s: the value taken
// to 15 significant digits, then rounded (halves away from zero) to at most
// that many decimals, trailing zeros and a bare point dropped.
std::string OptionalDecimals(double value, int optionalDecimals);

// Reads a float the way the culture's float parser does: surrounding white
// space, a leading sign, "," group separators in the whole part, a decimal
// point and an exponent. Returns nothing for any other text and for values
// beyond the float range; values below it read as zero.
std::optional<float> ParseFloat(std::string_view text);
// Reads an int: surrounding white space, a leading sign, decimal digits.
// Returns nothing for any other text or a value outside the int range.
std::optional<int> ParseInt(std::string_view text);

}  // namespace game::number_text
