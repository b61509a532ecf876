/*
 * Turns numbers into decimal text and reads floats and ints back. Formatting takes one path: the
 * value becomes a DecimalDigits, is rounded there in decimal where needed, and is then laid out as
 * fixed, grouped or exponent text. A DecimalDigits stands for 0.digits x 10^scale with trailing
 * zeros removed, and an empty digit string means zero; the layout code relies on both. Parsing
 * trims the text, must use up the rest of it, and returns nullopt when it cannot.
 */
#include "game/economy/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "engine/core/from_chars.h"

namespace game::number_text {
namespace {

constexpr const char* kNaN = "NaN";
constexpr const char* kPositiveInfinity = "Infinity";
constexpr const char* kNegativeInfinity = "-Infinity";

// For values already known not to be finite. NaN is tested first because it compares false with 0
// and would come out as "-Infinity".
const char* NonFiniteText(double value) {
  if (std::isnan(value)) return kNaN;
  return value > 0 ? kPositiveInfinity : kNegativeInfinity;
}

// Parses the "d.ddde+XX" text of std::to_chars(scientific) into digits.
DecimalDigits FromScientificChars(const char* first, const char* last) {
  // "-1.25e+02" becomes negative, digits "125" and scale 3, that is -0.125 x 10^3.
  DecimalDigits number;
  const char* p = first;
  if (p != last && *p == '-') {
    number.negative = true;
    ++p;
  }
  int exponent = 0;
  for (; p != last && *p != 'e'; ++p) {
    if (*p != '.') number.digits.push_back(*p);
  }
  if (p != last) {
    ++p;  // 'e'
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over.
    if (*p == '+') ++p;
    std::from_chars(p, last, exponent);
  }
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  // Zero loses its sign and exponent, so -0.0 later prints as "0".
  if (number.digits.empty()) {
    number.negative = false;
    number.scale = 0;
  } else {
    // The text has its point after the first digit, this form before it, hence one more.
    number.scale = exponent + 1;
  }
  return number;
}

// Rounds so that `keep` digits remain before the cut (halves away from zero).
void RoundAt(DecimalDigits& number, long keep) {
  const long size = static_cast<long>(number.digits.size());
  if (keep >= size) return;
  // The cut lies at least one place to the left of the first digit, so the value is under a tenth
  // of the rounding unit and becomes zero. A cut at exactly 0 still goes on, because the first
  // digit can round up.
  if (keep < 0) {
    number = DecimalDigits{};
    return;
  }
  const bool up = number.digits[static_cast<std::size_t>(keep)] >= '5';
  number.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    long i = keep - 1;
    while (i >= 0 && number.digits[static_cast<std::size_t>(i)] == '9') {
      number.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    // Every kept digit was a nine, or none was kept. "997" cut to two digits becomes "100" with
    // the scale one higher, then "1". With 0.5 cut to a whole number, the empty string becomes "1"
    // and the scale goes from 0 to 1.
    if (i < 0) {
      number.digits.insert(number.digits.begin(), '1');
      ++number.scale;
    } else {
      ++number.digits[static_cast<std::size_t>(i)];
    }
  }
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  // Nothing was left after rounding down, so the sign and scale are cleared too and a small
  // negative does not print as "-0".
  if (number.digits.empty()) number = DecimalDigits{};
}

// Whole and fractional digit strings of a number in fixed notation.
void SplitFixed(const DecimalDigits& number, std::string& whole, std::string& fraction) {
  // For digits "125", scale 1 gives "1" and "25", scale 5 gives "12500" and no fraction, and scale
  // -1 gives "0" and "0125". The sign is left to the caller.
  whole.clear();
  fraction.clear();
  const long size = static_cast<long>(number.digits.size());
  if (number.scale <= 0) {
    whole = "0";
    fraction.assign(static_cast<std::size_t>(-number.scale), '0');
    fraction += number.digits;
    return;
  }
  for (long i = 0; i < number.scale; ++i) {
    whole.push_back(i < size ? number.digits[static_cast<std::size_t>(i)] : '0');
  }
  if (size > number.scale) fraction = number.digits.substr(static_cast<std::size_t>(number.scale));
}

// Expects digits without a sign. A comma goes in where the count of digits still to come is a
// multiple of three; the test for i > 0 keeps "123456" from starting with one.
std::string WithGroups(const std::string& whole) {
  std::string out;
  out.reserve(whole.size() + whole.size() / 3);
  const std::size_t n = whole.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
    out.push_back(whole[i]);
  }
  return out;
}

// The exponent is padded to minDigits but not cut: with 3, 5 becomes "+005".
void AppendExponent(std::string& out, int exponent, int minDigits) {
  out.push_back(exponent < 0 ? '-' : '+');
  std::string digits = std::to_string(std::abs(static_cast<long>(exponent)));
  if (static_cast<int>(digits.size()) < minDigits) {
    out.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
  }
  out += digits;
}

// Does not round: precision just sets where exponent form begins, and a number with more digits
// than that raises the limit to its own count. With precision 15, 1e15 has scale 16 and prints as
// "1E+15". At the small end 0.0001 (scale -3) stays fixed, while 0.00001 becomes "1E-05".
std::string GeneralLayout(const DecimalDigits& number, int precision) {
  if (number.digits.empty()) return "0";
  std::string out = number.negative ? "-" : "";
  const int count = static_cast<int>(number.digits.size());
  const int maxDigits = count > precision ? count : precision;
  if (number.scale > maxDigits || number.scale < -3) {
    out.push_back(number.digits[0]);
    if (count > 1) {
      out.push_back('.');
      out.append(number.digits, 1, std::string::npos);
    }
    out.push_back('E');
    AppendExponent(out, number.scale - 1, 2);
    return out;
  }
  std::string whole, fraction;
  SplitFixed(number, whole, fraction);
  out += whole;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

std::string_view Trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Needs a finite value, since the letters of "inf" would be taken for digits. The precision counts
// digits after the point; with the sign, the point and the exponent the text still fits in 800
// characters. Starting from the exact expansion means later rounding sees a half only where the
// double really is one.
DecimalDigits ExactDigits(double value) {
  // 767 significant digits hold the full expansion of any double.
  char buffer[800];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 767);
  return FromScientificChars(buffer, result.ptr);
}

DecimalDigits IntegerDigits(std::uint64_t magnitude, bool negative) {
  DecimalDigits number;
  if (magnitude == 0) return number;
  number.digits = std::to_string(magnitude);
  // The scale is taken before the trailing zeros go: 1500 becomes digits "15" with scale 4. The
  // magnitude is not zero here, so the loop below stops at a digit.
  number.scale = static_cast<int>(number.digits.size());
  number.negative = negative;
  while (number.digits.back() == '0') number.digits.pop_back();
  return number;
}

void RoundSignificant(DecimalDigits& number, int count) { RoundAt(number, count); }

void RoundDecimals(DecimalDigits& number, int decimals) {
  // Scale counts the digits before the point, so 12.345 (scale 2) to one decimal keeps three
  // digits. For 0.004 the sum is -1, which gives zero.
  RoundAt(number, static_cast<long>(number.scale) + decimals);
}

std::string GroupedInteger(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  DecimalDigits number = ExactDigits(value);
  RoundDecimals(number, 0);
  // Checked after rounding, so -0.4 gives "0" without a sign.
  if (number.digits.empty()) return "0";
  std::string whole, fraction;
  SplitFixed(number, whole, fraction);
  return (number.negative ? "-" : "") + WithGroups(whole);
}

std::string ExponentText(DecimalDigits number) {
  RoundSignificant(number, 7);
  // A padded copy, because the empty original still marks zero for the exponent below. 1500 gives
  // "1.500000E+003" and zero "0.000000E+000".
  std::string digits = number.digits;
  digits.resize(7, '0');
  std::string out = number.negative ? "-" : "";
  out.push_back(digits[0]);
  out.push_back('.');
  out.append(digits, 1, std::string::npos);
  out.push_back('E');
  AppendExponent(out, number.digits.empty() ? 0 : number.scale - 1, 3);
  return out;
}

std::string DefaultText(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  char buffer[64];
  // Without a precision, std::to_chars writes the shortest text that reads back as the same value.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return GeneralLayout(FromScientificChars(buffer, result.ptr), 15);
}

std::string DefaultText(float value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  char buffer[64];
  // The value stays a float here: as a double, 0.1f would show the digits of its binary error.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return GeneralLayout(FromScientificChars(buffer, result.ptr), 7);
}

std::string OptionalDecimals(double value, int optionalDecimals) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  char buffer[64];
  // Fourteen decimals make 15 significant digits, which removes binary noise before the second
  // rounding. 1.005 is stored slightly below itself, reads as 1.00500000000000 here, and so gives
  // "1.01" with two decimals.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  DecimalDigits number = FromScientificChars(buffer, result.ptr);
  RoundDecimals(number, optionalDecimals > 0 ? optionalDecimals : 0);
  if (number.digits.empty()) return "0";
  std::string whole, fraction;
  SplitFixed(number, whole, fraction);
  std::string out = number.negative ? "-" : "";
  out += whole;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

std::optional<float> ParseFloat(std::string_view text) {
  text = Trim(text);
  // Collects the number without commas or plus signs for the conversion below.
  std::string clean;
  clean.reserve(text.size());
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') clean.push_back('-');
    ++i;
  }
  bool wholeDigits = false, fractionDigits = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      clean.push_back(text[i]);
      wholeDigits = true;
    } else if (text[i] == ',' && wholeDigits) {
      continue;
    } else {
      break;
    }
  }
  if (i < text.size() && text[i] == '.') {
    clean.push_back('.');
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      clean.push_back(text[i]);
      fractionDigits = true;
    }
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
  if (!wholeDigits && !fractionDigits) return std::nullopt;
  long exponentValue = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    clean.push_back('e');
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      if (negativeExponent) clean.push_back('-');
      ++i;
    }
    bool exponentDigits = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      clean.push_back(text[i]);
      exponentDigits = true;
      // Stops growing at six digits, so a long exponent cannot overflow; the estimate at the end
      // needs little more than its sign.
      if (exponentValue < 100000) exponentValue = exponentValue * 10 + (text[i] - '0');
    }
    if (!exponentDigits) return std::nullopt;
    if (negativeExponent) exponentValue = -exponentValue;
  }
  if (i != text.size()) return std::nullopt;

  float value = 0;
  auto result = engine::FromChars(clean.data(), clean.data() + clean.size(), value);
  if (result.ec == std::errc() && result.ptr == clean.data() + clean.size()) return value;
  if (result.ec != std::errc::result_out_of_range) return std::nullopt;
  // Out of the float's normal range. Subnormal results still read through a
  // double; beyond that decide between overflow (refused) and underflow
  // (zero) from the decimal magnitude of the text.
  double wide = 0;
  auto wideResult = engine::FromChars(clean.data(), clean.data() + clean.size(), wide);
  if (wideResult.ec == std::errc()) {
    // 1e39 fits a double but no float and is refused; 1e-40 is narrowed to a subnormal float.
    if (std::fabs(wide) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(wide);
  }
  // Finds the power of ten of the first nonzero digit, counted as in 0.digits x 10^n: "123" gives
  // 3 and "0.001" gives -2. Zeros before the first nonzero whole digit do not count.
  long wholeCount = 0, leadingZeros = 0;
  bool nonZero = false, afterPoint = false, fractionNonZero = false;
  for (char c : clean) {
    if (c == 'e') break;
    if (c == '.') {
      afterPoint = true;
    } else if (IsDigit(c) && !afterPoint) {
      if (nonZero || c != '0') {
        nonZero = true;
        ++wholeCount;
      }
    } else if (IsDigit(c) && !nonZero && !fractionNonZero) {
      if (c == '0') {
        ++leadingZeros;
      } else {
        fractionNonZero = true;
      }
    }
  }
  const long magnitude = nonZero ? wholeCount : -leadingZeros;
  // The text is outside the double's range, so the sign of the sum tells which way: "123e400"
  // gives 403 and is refused, "0.001e-400" gives -402 and becomes zero.
  if (magnitude + exponentValue > 0) return std::nullopt;
  return clean[0] == '-' ? -0.0f : 0.0f;
}

std::optional<int> ParseInt(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // std::from_chars takes a minus but no plus, so the plus was removed above; without this test
    // "+-5" would read as -5.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // std::from_chars stops at the first character it cannot use, so the end is compared as well:
  // "3.0" is refused, as is a number beyond int.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace game::number_text
