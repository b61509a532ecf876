/*
 * Feeds JSON text to the payload parsers and checks both outcomes: accepted input is compared
 * field by field, and malformed input must give nullopt. Valid samples come first in most tests,
 * followed by a table of inputs that break the expected shape. The tests share no state, so they
 * can run in any order.
 */
#include "server/core/payloads.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace hqserver {
namespace {

TEST(PayloadsTest, ProgressAsTheClientWritesIt) {
  std::string error;
  auto records = ParseProgress(
      R"([{"stepName":"GameStart","stepCount":1,"stepDuration":12,"status":1},)"
      R"({"stepName":"L005","stepCount":2,"stepDuration":80,"status":0}])",
      &error);
  ASSERT_TRUE(records) << error;
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[1].stepName, "L005");
  EXPECT_EQ((*records)[1].stepCount, 2);
  EXPECT_EQ((*records)[1].stepDuration, 80);
  EXPECT_EQ((*records)[1].status, 0);
}

TEST(PayloadsTest, ProgressRefusals) {
  // The cases run from broken JSON through a wrong outer shape to single bad fields: a missing,
  // empty or numeric step name, a count given as text or below zero, a fractional duration and a
  // status of 7.
  const char* cases[] = {
      "",
      "[",
      R"({"stepName":"L001"})",
      R"([1])",
      R"([{"stepCount":1,"stepDuration":1,"status":1}])",
      R"([{"stepName":"","stepCount":1,"stepDuration":1,"status":1}])",
      R"([{"stepName":"L001","stepCount":"1","stepDuration":1,"status":1}])",
      R"([{"stepName":"L001","stepCount":-1,"stepDuration":1,"status":1}])",
      R"([{"stepName":"L001","stepCount":1,"stepDuration":1.5,"status":1}])",
      R"([{"stepName":"L001","stepCount":1,"stepDuration":1,"status":7}])",
      R"([{"stepName":5,"stepCount":1,"stepDuration":1,"status":1}])",
  };
  for (const char* c : cases) {
    // A fresh string for each case, so the check below cannot pass on a message left by the case
    // before.
    std::string error;
    EXPECT_FALSE(ParseProgress(c, &error)) << c;
    EXPECT_FALSE(error.empty()) << c;
  }
}

TEST(PayloadsTest, SessionDataWithImpressionsInsideAString) {
  // The impressions are JSON inside JSON: this inner object is dumped to text and becomes the
  // string value of "i" in the first record, so the parser has to parse twice. Inner and outer
  // objects use the same list key.
  nlohmann::json impressions = {
      {"impressionDataList",
       {{{"g", "main"}, {"n", "NetA"}, {"f", "Banner"}, {"c", 3}, {"r", 0.25}},
        {{"g", ""}, {"n", "NaN"}, {"f", ""}, {"c", 1}, {"r", 0}}}}};
  nlohmann::json data = {{"impressionDataList",
                          {{{"k", "42_1700000000"}, {"d", 45}, {"i", impressions.dump()}},
                           {{"k", "42_1700000030"}, {"d", 30}, {"i", "{}"}}}}};
  std::string error;
  auto records = ParseSessionData(data.dump(), &error);
  ASSERT_TRUE(records) << error;
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].key, "42_1700000000");
  EXPECT_EQ((*records)[0].duration, 45);
  ASSERT_EQ((*records)[0].impressions.size(), 2u);
  EXPECT_EQ((*records)[0].impressions[0].network, "NetA");
  EXPECT_EQ((*records)[0].impressions[0].count, 3);
  EXPECT_DOUBLE_EQ((*records)[0].impressions[0].revenue, 0.25);
  // An inner "{}" without a list means no impressions; it is not a refusal.
  EXPECT_TRUE((*records)[1].impressions.empty());

  // In order: an array at the root, a list that is an object, a record without its key, a duration
  // given as text, inner text that is not JSON, and an impression with a revenue of -1.
  const char* bad[] = {
      "[]",
      R"({"impressionDataList":{}})",
      R"({"impressionDataList":[{"d":1,"i":"{}"}]})",
      R"({"impressionDataList":[{"k":"a","d":"x","i":"{}"}]})",
      R"({"impressionDataList":[{"k":"a","d":1,"i":"{not json"}]})",
      R"({"impressionDataList":[{"k":"a","d":1,"i":"{\"impressionDataList\":[{\"c\":1,\"r\":-1}]}"}]})",
  };
  for (const char* c : bad) {
    EXPECT_FALSE(ParseSessionData(c, &error)) << c;
  }
}

TEST(PayloadsTest, KeyList) {
  std::string error;
  // The blank entry is skipped and the second "a_1" dropped, so four entries give two keys in the
  // order first seen.
  auto keys = ParseKeyList("a_1,b_2,,a_1", &error);
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (std::vector<std::string>{"a_1", "b_2"}));
  // A list that holds no key at all is refused, as is a single key of 200 characters.
  EXPECT_FALSE(ParseKeyList(",,", &error));
  EXPECT_FALSE(ParseKeyList(std::string(200, 'k'), &error));
}

TEST(PayloadsTest, AttributionFromConversionData) {
  struct Case {
    const char* data;
    bool organic;
    std::optional<std::string> source, campaign, adGroup, creative;
  };
  // An "Organic" status wins over a media source, and an empty object counts as organic too. A
  // media source without a status makes the install non-organic, and af_adset and af_ad serve
  // where adset and ad are absent. In the last case no media source is given, so the status text
  // itself becomes the source.
  const Case cases[] = {
      {R"({"af_status":"Organic","media_source":"ignored"})", true, "Organic", {}, {}, {}},
      {R"({})", true, "Organic", {}, {}, {}},
      {R"({"af_status":"Non-organic","media_source":"netx","campaign":"spring","adset":"set1","ad":"clip3"})",
       false, "netx", "spring", "set1", "clip3"},
      {R"({"media_source":"nety","campaign":"c2","af_adset":"s2","af_ad":"a2","is_first_launch":true})", false,
       "nety", "c2", "s2", "a2"},
      {R"({"af_status":"Non-organic","campaign":"c3"})", false, "Non-organic", "c3", {}, {}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto a = ParseConversionData(c.data, &error);
    ASSERT_TRUE(a) << c.data << error;
    EXPECT_EQ(a->organic, c.organic) << c.data;
    EXPECT_EQ(a->refSource, c.source) << c.data;
    EXPECT_EQ(a->refCampaign, c.campaign) << c.data;
    EXPECT_EQ(a->refAdGroup, c.adGroup) << c.data;
    EXPECT_EQ(a->refCreative, c.creative) << c.data;
  }
  std::string error;
  // Over-long values are cut to whole characters, so the answer stays valid JSON.
  std::string longSource = std::string(255, 'a') + "\xc3\xa9tail";
  // The two-byte character would fill bytes 256 and 257. The expected result ends before it, at
  // 255 bytes, and does not keep half of it.
  auto cut = ParseConversionData(R"({"media_source":")" + longSource + R"("})", &error);
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut->refSource, std::string(255, 'a'));
  EXPECT_FALSE(ParseConversionData("[1]", &error));
  EXPECT_FALSE(ParseConversionData("{", &error));
}

TEST(PayloadsTest, GameSettingsOnlyTheClientsFields) {
  std::string error;
  EXPECT_TRUE(ParseGameSettings(R"({"trackProgress":true,"minClientVersion":1.5,"appStoreId":"x"})", &error));
  EXPECT_FALSE(ParseGameSettings(R"({"trackprogress":true})", &error));
  // The message has to name the refused key, here one that differs from a known key only in case.
  EXPECT_NE(error.find("trackprogress"), std::string::npos);
  EXPECT_FALSE(ParseGameSettings(R"({"trackProgress":"yes"})", &error));
  EXPECT_FALSE(ParseGameSettings(R"({"minClientVersion":"1"})", &error));
  EXPECT_FALSE(ParseGameSettings(R"([])", &error));
}

TEST(PayloadsTest, AbTests) {
  std::string error;
  // The first test leaves out "active", which then defaults to true. Group id 1 appears in both
  // tests, which is allowed: group ids need to be unique only within their test.
  auto tests = ParseAbTests(
      R"([{"id":3,"groups":[{"id":1,"weight":1},{"id":2,"weight":3,"settings":{"speed":2}}]},)"
      R"({"id":4,"active":false,"groups":[{"id":1,"weight":1}]}])",
      &error);
  ASSERT_TRUE(tests) << error;
  ASSERT_EQ(tests->size(), 2u);
  EXPECT_TRUE((*tests)[0].active);
  EXPECT_FALSE((*tests)[1].active);
  EXPECT_EQ((*tests)[0].groups[1].settingsJson, R"({"speed":2})");
  // In order: an object at the root, no groups, a weight of 0, a group id repeated within a test,
  // a test id repeated, and settings that are not an object.
  const char* bad[] = {
      R"({})",
      R"([{"id":1,"groups":[]}])",
      R"([{"id":1,"groups":[{"id":1,"weight":0}]}])",
      R"([{"id":1,"groups":[{"id":1,"weight":1},{"id":1,"weight":1}]}])",
      R"([{"id":1,"groups":[{"id":1,"weight":1}]},{"id":1,"groups":[{"id":1,"weight":1}]}])",
      R"([{"id":1,"groups":[{"id":1,"weight":1,"settings":[]}]}])",
  };
  for (const char* c : bad) EXPECT_FALSE(ParseAbTests(c, &error)) << c;
}

}  // namespace
}  // namespace hqserver
