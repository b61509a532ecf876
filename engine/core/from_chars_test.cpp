#include "engine/core/from_chars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace engine {
namespace {

struct FromCharsCase {
  std::string text;
  std::errc ec;
  std::size_t used;  // characters read
  double value;      // what the double holds after the call (it starts at 42)
};

// The contract of std::from_chars (chars_format::general), where strtod reads more.
TEST(FromChars, ReadsWhatStdFromCharsReads) {
  const double kUntouched = 42;
  const FromCharsCase cases[] = {
      {"1.5", std::errc(), 3, 1.5},
      {"-0.25e2", std::errc(), 7, -25},
      {".5", std::errc(), 2, 0.5},
      {"1e", std::errc(), 1, 1},  // a lone 'e' is not part of the number
      {"2.5x", std::errc(), 3, 2.5},
      {"1,5", std::errc(), 1, 1},  // never a locale's decimal comma
      {"0x10", std::errc(), 1, 0},  // no hexadecimal
      {"-0x1p3", std::errc(), 2, -0.0},
      {"+1", std::errc::invalid_argument, 0, kUntouched},
      {" 1", std::errc::invalid_argument, 0, kUntouched},
      {"\t1", std::errc::invalid_argument, 0, kUntouched},
      {"-", std::errc::invalid_argument, 0, kUntouched},
      {"", std::errc::invalid_argument, 0, kUntouched},
      {"abc", std::errc::invalid_argument, 0, kUntouched},
      {"1e400", std::errc::result_out_of_range, 5, kUntouched},
      {"-1e400", std::errc::result_out_of_range, 6, kUntouched},
      {"1e-400", std::errc::result_out_of_range, 6, kUntouched},
      {"0e400", std::errc(), 5, 0},
      {"5e-324", std::errc(), 6, std::numeric_limits<double>::denorm_min()},  // subnormal: a value
      {"-inf", std::errc(), 4, -std::numeric_limits<double>::infinity()},
  };
  for (const FromCharsCase& c : cases) {
    double value = kUntouched;
    const auto [ptr, ec] = FromChars(c.text.data(), c.text.data() + c.text.size(), value);
    EXPECT_EQ(ec, c.ec) << c.text;
    EXPECT_EQ(static_cast<std::size_t>(ptr - c.text.data()), c.used) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
  }
}

TEST(FromChars, FloatRoundsOnceAndKnowsItsOwnRange) {
  float value = 42;
  // Nearest float to the text itself, not to its nearest double.
  const std::string halfway = "1.00000005960464477550";
  EXPECT_EQ(FromChars(halfway.data(), halfway.data() + halfway.size(), value).ec, std::errc());
  EXPECT_EQ(value, std::nextafter(1.0f, 2.0f));
  const std::string big = "1e39";  // fits a double, not a float
  value = 42;
  EXPECT_EQ(FromChars(big.data(), big.data() + big.size(), value).ec, std::errc::result_out_of_range);
  EXPECT_EQ(value, 42);
  const std::string tiny = "1e-40";  // a float subnormal
  EXPECT_EQ(FromChars(tiny.data(), tiny.data() + tiny.size(), value).ec, std::errc());
  EXPECT_GT(value, 0);
  EXPECT_LT(value, std::numeric_limits<float>::min());
}

TEST(FromChars, StopsAtTheEndGivenWithoutATerminator) {
  const char text[] = {'1', '2', '5', '9'};
  double value = 0;
  const auto [ptr, ec] = FromChars(text, text + 2, value);
  EXPECT_EQ(ec, std::errc());
  EXPECT_EQ(ptr, text + 2);
  EXPECT_EQ(value, 12);
}

}  // namespace
}  // namespace engine
