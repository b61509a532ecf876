#include "game/economy/extensions.h"

#include <cmath>
#include <limits>

#include "engine/core/random.h"
#include "game/economy/number_text.h"

namespace game {
namespace {

constexpr const char* kBadFormat = "Input string was not in a correct format.";

// The "E" text, split at "E" and read back: the prefix as a float, the
// power as an int.
ScientificFloat FromExponentText(const std::string& text) {
  const std::size_t e = text.find('E');
  if (e == std::string::npos) throw FormatError(kBadFormat);
  const auto prefix = number_text::ParseFloat(std::string_view(text).substr(0, e));
  const auto power = number_text::ParseInt(std::string_view(text).substr(e + 1));
  if (!prefix || !power) throw FormatError(kBadFormat);
  return ScientificFloat(*prefix, *power);
}

ScientificFloat ScientifyDouble(double value, double smallest) {
  if (std::fabs(value) <= smallest) return ScientificFloat::Zero();
  // NaN and the infinities have texts without an exponent part.
  if (!std::isfinite(value)) throw FormatError(kBadFormat);
  return FromExponentText(number_text::ExponentText(number_text::ExactDigits(value)));
}

}  // namespace

ScientificFloat Extensions::Scientify(const Decimal& value) {
  if (value.IsZero()) return ScientificFloat::Zero();
  return FromExponentText(number_text::ExponentText(value.Digits()));
}

ScientificFloat Extensions::Scientify(float value) {
  return ScientifyDouble(value, std::numeric_limits<float>::denorm_min());
}

ScientificFloat Extensions::Scientify(double value) {
  return ScientifyDouble(value, std::numeric_limits<double>::denorm_min());
}

ScientificFloat Extensions::ParseScientificFloat(std::string_view digits) {
  const std::size_t length = digits.size();
  const auto v = number_text::ParseFloat(digits.substr(0, length < 6 ? length : 6));
  if (!v || (*v == 0 && length == 1)) return ScientificFloat::Zero();
  const std::size_t shift = length == 0 ? 0 : (length - 1 < 5 ? length - 1 : 5);
  const std::size_t power = length == 0 ? 0 : length - 1;
  const int clampedPower = power > static_cast<std::size_t>(std::numeric_limits<int>::max())
                               ? std::numeric_limits<int>::max()
                               : static_cast<int>(power);
  return ScientificFloat(static_cast<float>(static_cast<double>(*v) / std::pow(10.0, static_cast<double>(shift))),
                         clampedPower);
}

ScientificFloat Extensions::ParseScientificFloatString(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Split at every "e": the first part is the prefix, the second the power,
  // and any further part is not read ("1e5e3" is 1e5).
  const std::size_t e = lower.find('e');
  if (e == std::string::npos) throw FormatError(kBadFormat);
  const std::size_t next = lower.find('e', e + 1);
  const std::string_view all(lower);
  const auto prefix = number_text::ParseFloat(all.substr(0, e));
  const auto power = number_text::ParseInt(all.substr(e + 1, next == std::string::npos ? next : next - e - 1));
  if (!prefix || !power) throw FormatError(kBadFormat);
  if (*prefix == 0 && *power == 0) return ScientificFloat::Zero();
  return ScientificFloat(*prefix, *power);
}

ScientificFloat Extensions::Random(const ScientificFloat& value, float min, float max) {
  return value * ScientificFloat(engine::Random::Range(1 - min, max + 1));
}

namespace {

// Sets prefix x 10^n rounded by `whole`, times 10^-n. From 16 digits on a
// float mantissa has no fraction left to round (and 10^n would run out of
// range), so the value stays as it is.
template <class Whole>
ScientificFloat RoundPrefix(ScientificFloat value, int digits, Whole whole) {
  const std::int64_t power = std::llabs(static_cast<std::int64_t>(value.Power()));
  const std::int64_t n = digits < power ? digits : power;
  if (n > 15) return value;
  const double scale = std::pow(10.0, static_cast<double>(n));
  const double scaled = static_cast<double>(value.Prefix()) * scale;
  if (!std::isfinite(scaled)) return value;
  const double i = whole(scaled);
  value.SetPrefix(i == 0 ? 0.0f : static_cast<float>(i / scale));
  return value;
}

}  // namespace

ScientificFloat Extensions::Round(ScientificFloat value, int digits) {
  return RoundPrefix(std::move(value), digits, [](double x) { return std::nearbyint(x); });
}

ScientificFloat Extensions::FloorToInt(ScientificFloat value, int digits) {
  return RoundPrefix(std::move(value), digits, [](double x) { return std::floor(x); });
}

double Extensions::ToDouble(const ScientificFloat& value) { return static_cast<double>(value); }

std::string Extensions::Beautify(const ScientificFloat& data, int decimalPlaces) {
  const int power = data.Power();
  if (power < 3) return number_text::GroupedInteger(static_cast<double>(data));
  const double group = static_cast<double>(data.Prefix()) * std::pow(10.0, power % 3);
  const double rounded = std::nearbyint(group * 1000) / 1000;
  return number_text::OptionalDecimals(rounded, decimalPlaces) + PresentationPostFix(power);
}

std::string Extensions::PresentationPostFix(int power) {
  const int g = power / 3;
  switch (g) {
    case 1: return "k";
    case 2: return "m";
    case 3: return "b";
    case 4: return "t";
    default: break;
  }
  if (g < 5) return "";
  // Two letters cover the groups up to "zz"; beyond that the same counting
  // simply grows a third letter instead of leaving the alphabet.
  int n = g - 5;
  std::string letters;
  do {
    letters.insert(letters.begin(), static_cast<char>('a' + n % 26));
    n /= 26;
  } while (n > 0);
  if (letters.size() < 2) letters.insert(letters.begin(), 'a');
  return letters;
}

}  // namespace game
