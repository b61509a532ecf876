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
    nlohmann::json result = {{"stale", true}};
    EXPECT_EQ(vtx::VtxHqHelper::GetServerResult(c.text, result), c.success) << c.text;
    EXPECT_EQ(result.is_object(), c.object) << c.text;
  }
}

}  // namespace
