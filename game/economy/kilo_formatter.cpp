#include "game/economy/kilo_formatter.h"

namespace game {
namespace {

// Whole numbers only, so the cut to one decimal is exact: no binary
// fraction ever stands between the amount and its text.
std::string Shorten(std::uint64_t magnitude, bool withTrillions) {
  std::uint64_t divisor;
  char suffix;
  if (withTrillions && magnitude >= 1'000'000'000'000ULL) {
    divisor = 1'000'000'000'000ULL;
    suffix = 'T';
  } else if (magnitude > 999'999'999ULL) {
    divisor = 1'000'000'000ULL;
    suffix = 'B';
  } else if (magnitude > 999'999ULL) {
    divisor = 1'000'000ULL;
    suffix = 'M';
  } else {
    divisor = 1000;
    suffix = 'K';
  }
  const std::uint64_t tenths = magnitude / (divisor / 10);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text.push_back('.');
    text.push_back(static_cast<char>('0' + tenths % 10));
  }
  text.push_back(suffix);
  return text;
}

// Up to four digits with the group separator, which the display shows as "."
// ("9.999", "-5.000").
std::string Small(std::int64_t num) {
  const bool negative = num < 0;
  const std::string digits = std::to_string(negative ? -num : num);
  std::string text = negative ? "-" : "";
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) text.push_back('.');
    text.push_back(digits[i]);
  }
  return text;
}

std::string Format(std::int64_t num, bool withTrillions) {
  if (num > 9999) return Shorten(static_cast<std::uint64_t>(num), withTrillions);
  if (num < -9999) {
    // Negated in unsigned arithmetic: defined for the smallest value too.
    return "-" + Shorten(static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(num), withTrillions);
  }
  return Small(num);
}

}  // namespace

std::string KiloFormatter::KiloFormat(int num) { return Format(num, false); }

std::string KiloFormatter::KiloFormat(std::int64_t num) { return Format(num, true); }

}  // namespace game
