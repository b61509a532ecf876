#include "game/economy/kilo_format_helper.h"

namespace game {
namespace {

constexpr std::int64_t kPowersOfTen[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000};

// number / 10^(3 * group), rounded to hundredths with halves to even, in
// whole numbers so that a price exactly halfway is a true tie. The text is
// that of the rounded value as a double: a hundredths value of this size
// reads back with its own digits, trailing zeros dropped.
std::string Hundredths(std::int64_t number, int group) {
  if (group == 0) return std::to_string(number);
  const std::int64_t unit = kPowersOfTen[3 * group - 2];
  std::int64_t q = number / unit;
  const std::int64_t r = number % unit;
  const std::int64_t twice = 2 * r;  // r < 10^13, no overflow
  if (twice > unit || (twice == unit && q % 2 != 0)) ++q;
  std::string text = std::to_string(q / 100);
  const int cents = static_cast<int>(q % 100);
  if (cents != 0) {
    text.push_back('.');
    text.push_back(static_cast<char>('0' + cents / 10));
    if (cents % 10 != 0) text.push_back(static_cast<char>('0' + cents % 10));
  }
  return text;
}

}  // namespace

const char* KiloFormatHelper::SuffixName(suffixes suffix) {
  switch (suffix) {
    case suffixes::v: return "v";
    case suffixes::K: return "K";
    case suffixes::M: return "M";
    case suffixes::B: return "B";
    case suffixes::T: return "T";
    case suffixes::Q: return "Q";
  }
  return "";
}

std::string KiloFormatHelper::KiloFormat(std::int64_t number) {
  // Only the last group that the number reaches decides the text, so find it
  // directly rather than formatting every smaller group on the way.
  if (number < 1) return std::to_string(number);
  int group = 0;
  while (group < 5 && number >= kPowersOfTen[3 * (group + 1)]) ++group;
  std::string text = Hundredths(number, group);
  if (group > 0) text += SuffixName(static_cast<suffixes>(group));
  return text;
}

}  // namespace game
