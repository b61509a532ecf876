/*
 * Stores a number as a sign, an integer magnitude and a count of decimals, so no value passes
 * through binary floating point. Parse builds these digit by digit, ToString writes them back with
 * the stored decimals, and Digits gives a normalised form without trailing zeros.
 */
#include "game/economy/decimal.h"

#include "game/economy/errors.h"

namespace game {
namespace {

constexpr unsigned __int128 kMaxMagnitude = (static_cast<unsigned __int128>(1) << 96) - 1;
constexpr int kMaxScale = 28;

std::string MagnitudeText(unsigned __int128 magnitude) {
  // Zero needs its own case, since the loop below would yield an empty string.
  if (magnitude == 0) return "0";
  std::string text;
  while (magnitude > 0) {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  return text;
}

}  // namespace

Decimal::Decimal(std::int64_t value) : _negative(value < 0) {
  // Negate in unsigned arithmetic so that the smallest int64 has a magnitude.
  const std::uint64_t bits = static_cast<std::uint64_t>(value);
  _magnitude = value < 0 ? static_cast<std::uint64_t>(0) - bits : bits;
}

Decimal Decimal::Parse(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  Decimal result;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    result._negative = text[i] == '-';
    ++i;
  }
  bool digits = false, afterPoint = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !afterPoint) {
      afterPoint = true;
      continue;
    }
    if (c < '0' || c > '9') throw FormatError("Input string was not in a correct format.");
    digits = true;
    // The magnitude was at most 96 bits before this step, so ten times it plus a digit still fits
    // in 128 bits and the limit can be checked afterwards.
    result._magnitude = result._magnitude * 10 + static_cast<unsigned>(c - '0');
    if (afterPoint) ++result._scale;
    if (result._magnitude > kMaxMagnitude || result._scale > kMaxScale) {
      throw FormatError("Value was either too large or too small for a Decimal.");
    }
  }
  if (!digits) throw FormatError("Input string was not in a correct format.");
  return result;
}

number_text::DecimalDigits Decimal::Digits() const {
  number_text::DecimalDigits number;
  if (_magnitude == 0) return number;
  number.digits = MagnitudeText(_magnitude);
  number.negative = _negative;
  // Counts the digits before the point, and must be taken before zeros are stripped: 1200.500 has
  // 7 digits and 3 decimals, giving 4, while 0.05 gives -1.
  number.scale = static_cast<int>(number.digits.size()) - _scale;
  while (number.digits.back() == '0') number.digits.pop_back();
  return number;
}

std::string Decimal::ToString() const {
  std::string digits = MagnitudeText(_magnitude);
  if (_scale > 0) {
    if (static_cast<int>(digits.size()) <= _scale) {
      // Pads so that one digit stands before the point: 123 with scale 7 gains 5 zeros, becoming
      // 00000123 and then 0.0000123.
      digits.insert(0, static_cast<std::size_t>(_scale) + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(_scale), ".");
  }
  return (IsNegative() ? "-" : "") + digits;
}

}  // namespace game
