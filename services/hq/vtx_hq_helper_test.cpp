/*
 * Checks which answers count as success and that too deep nesting is refused. Both tests run
 * tables of texts through GetServerResult and look at the return value as well as at what is left
 * in `result`.
 */
#include "services/hq/vtx_hq_helper.h"

#include <gtest/gtest.h>

namespace {

TEST(VtxHqHelperTest, OnlyAnObjectWithCodeZeroIsSuccess) {
  struct Case {
    const char* text;
    bool success;
    bool object;
  } cases[] = {
      {R"({"ServerReturnCode":0,"playerId":1})", true, true},
      {R"({"ServerReturnCode":"0"})", true, true},
      {R"({"ServerReturnCode":2,"error":"unknown game"})", false, true},
      {R"({"ServerReturnCode":"0x"})", false, true},
      {R"({"ServerReturnCode":0.0})", false, true},
      {R"({"playerId":1})", false, true},
      {"[0]", false, false},
      {"not json at all", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    // Starts out as an object, so a failing call that left `result` untouched would show up in the
    // is_object check.
    nlohmann::json result = {{"stale", true}};
    EXPECT_EQ(vtx::VtxHqHelper::GetServerResult(c.text, result), c.success) << c.text;
    EXPECT_EQ(result.is_object(), c.object) << c.text;
  }
}

std::string Nested(int levels, const std::string& inner = "") {
  return std::string(static_cast<size_t>(levels), '[') + inner + std::string(static_cast<size_t>(levels), ']');
}

TEST(VtxHqHelperTest, AnswersNestedDeeperThanTheLimitAreRefusedWithoutRecursion) {
  using vtx::VtxHqHelper;
  // The wrapping object takes one level itself, so inside it 99 arrays still pass and 100 are
  // refused.
  struct Case {
    std::string text;
    bool parsed;
  } cases[] = {
      {Nested(VtxHqHelper::MaxDepth), true},
      {Nested(VtxHqHelper::MaxDepth + 1), false},
      {R"({"ServerReturnCode":0,"a":)" + Nested(VtxHqHelper::MaxDepth - 1) + "}", true},
      {R"({"ServerReturnCode":0,"a":)" + Nested(VtxHqHelper::MaxDepth) + "}", false},
      // 300 KB: a copy or a dump of it would overflow the stack.
      {R"({"ServerReturnCode":0,"playerId":7,"deep":)" + Nested(150'000) + "}", false},
      {R"({"ServerReturnCode":0,"deep":{"a":{"b":)" + Nested(150'000, "{}") + "}}}", false},
  };
  for (const auto& c : cases) {
    auto parsed = VtxHqHelper::Parse(c.text);
    EXPECT_EQ(!parsed.is_discarded(), c.parsed) << c.text.substr(0, 60);
    nlohmann::json result;
    bool success = VtxHqHelper::GetServerResult(c.text, result);
    // The first row parses but has no return code, so success can't be expected of each parsed
    // text; only success of a refused one is ruled out.
    EXPECT_FALSE(success && !c.parsed);
    if (!c.parsed) {
      EXPECT_TRUE(result.is_null());
    }
  }
}

}  // namespace
