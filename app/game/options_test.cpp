// The game's command line: every number is checked against what the run can
// use before it is converted, and a bad one is one line and exit status 2.
#include "app/game/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What one call of Parse left behind: its status, its stderr text and the options it filled.
struct Parsed {
  int status;
  std::string errors;
  deephaul::Options options;
};

// The list is taken by value because argv points into its strings, which must live until Parse
// returns. The program name goes in first, since inserting later could move the strings.
Parsed ParseArgs(std::vector<std::string> args) {
  args.insert(args.begin(), "deephaul");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  Parsed p;
  ::testing::internal::CaptureStderr();
  p.status = deephaul::Parse(static_cast<int>(argv.size()), argv.data(), p.options);
  p.errors = ::testing::internal::GetCapturedStderr();
  return p;
}

// Covers values past either end, fractions of whole numbers, infinities, NaN, plain text, and
// steps too small for --dt.
TEST(OptionsTest, NumbersPastTheirRangeAreOneErrorAndStatusTwo) {
  const std::vector<std::vector<std::string>> bad = {
      {"--dt", "1e9"},          {"--dt", "inf"},          {"--dt", "nan"},       {"--dt", "-0.5"},
      {"--dt", "1e-300"},       {"--dt", "0.00001"},
      {"--levels", "1e20"},     {"--levels", "2147483648"}, {"--levels", "2.5"}, {"--levels", "-1"},
      {"--frames", "1e300"},    {"--frames", "inf"},      {"--seed", "4294967296"}, {"--seed", "1e19"},
      {"--seed", "-3"},         {"--level-seconds", "inf"}, {"--level-seconds", "1e30"}, {"--levels", "x"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    Parsed p = ParseArgs({"--headless", args[0], args[1]});
    EXPECT_EQ(p.status, 2);
    // "deephaul: " is 10 characters long, so the option must be the first thing the message names.
    EXPECT_EQ(p.errors.find(args[0]), 10u) << p.errors;  // "deephaul: --x ..."
    EXPECT_NE(p.errors.find("'" + args[1] + "'"), std::string::npos) << p.errors;
    // One newline also shows that the usage text was not printed after the error.
    EXPECT_EQ(std::count(p.errors.begin(), p.errors.end(), '\n'), 1) << p.errors;
  }
}

// The largest --levels, --seed and --dt are themselves accepted, and "1e6" counts as a whole
// number.
TEST(OptionsTest, NumbersInsideTheirRangeAreTaken) {
  Parsed p = ParseArgs({"--headless", "--levels", "2147483647", "--frames", "1e6", "--seed", "4294967295", "--dt",
                        "1", "--level-seconds", "0.25"});
  ASSERT_EQ(p.status, 0) << p.errors;
  EXPECT_EQ(p.options.levels, 2147483647);
  EXPECT_EQ(p.options.frames, 1'000'000);
  EXPECT_EQ(p.options.seed, 4294967295L);
  EXPECT_FLOAT_EQ(p.options.dt, 1.0f);
  EXPECT_FLOAT_EQ(p.options.levelSeconds, 0.25f);
  // A step of 0 keeps the default step.
  EXPECT_FLOAT_EQ(ParseArgs({"--dt", "0"}).options.dt, 1.0f / 60);
}

}  // namespace
