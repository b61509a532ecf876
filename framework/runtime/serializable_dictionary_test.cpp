/*
 * Checks that a serializable dictionary survives a trip through JSON. Pairs go out as two parallel
 * arrays, keys and values matched by index, and reading back depends on both having the same
 * length. A small subclass, PercentTable, shows the general form, where the stored element type
 * differs from the type callers see.
 */
#include "framework/runtime/serializable_dictionary.h"

#include <gtest/gtest.h>

#include <string>

namespace vtx {
namespace {

TEST(SerializableDictionaryTest, PairsTravelAsTwoArraysInOrder) {
  SerializableDictionary<std::string, int> tutorial;
  tutorial.Add("Dig", 1);
  tutorial.Add("Throw", 2);
  // Setting a key that exists replaces its value in place: Dig stays first, so the values read
  // [3,2].
  tutorial.Set("Dig", 3);
  nlohmann::json j = tutorial;
  EXPECT_EQ(j.dump(), R"({"m_keys":["Dig","Throw"],"m_values":[3,2]})");

  auto back = j.get<SerializableDictionary<std::string, int>>();
  EXPECT_EQ(back.Keys(), (std::vector<std::string>{"Dig", "Throw"}));
  EXPECT_EQ(back["Dig"], 3);
  EXPECT_TRUE(back.Remove(std::pair<std::string, int>{"Throw", 2}));
  EXPECT_FALSE(back.ContainsKey("Throw"));
}

TEST(SerializableDictionaryTest, ArraysOfDifferentLengthsLeaveTheDictionaryAsItWas) {
  SerializableDictionary<std::string, int> dict;
  dict.Add("kept", 1);
  // Two keys against one value cannot be paired, so the read leaves the earlier content alone.
  nlohmann::json::parse(R"({"m_keys":["a","b"],"m_values":[1]})").get_to(dict);
  EXPECT_EQ(dict.Count(), 1u);
  EXPECT_EQ(dict["kept"], 1);
  // A well-formed read replaces the content instead of merging: "kept" is gone and the count stays
  // 1.
  nlohmann::json::parse(R"({"m_keys":["a"],"m_values":[5]})").get_to(dict);
  EXPECT_EQ(dict.Count(), 1u);
  EXPECT_EQ(dict["a"], 5);
}

// The general form stores values in another shape than it hands out.
class PercentTable : public SerializableDictionaryBase<std::string, float, int> {
 protected:
  float GetValue(const std::vector<int>& storage, std::size_t i) const override { return storage[i] / 100.0f; }
  void SetValue(std::vector<int>& storage, std::size_t i, const float& value) const override {
    // The cast truncates, so adding 0.5 first rounds a non-negative value to the nearest percent:
    // 0.25 gives 25.5, stored as 25.
    storage[i] = static_cast<int>(value * 100.0f + 0.5f);
  }
};

TEST(SerializableDictionaryTest, StorageMapsThroughGetValueAndSetValue) {
  PercentTable table;
  table.Add("income", 0.25f);
  nlohmann::json j = table;
  EXPECT_EQ(j.dump(), R"({"m_keys":["income"],"m_values":[25]})");
  PercentTable back;
  j.get_to(back);
  EXPECT_FLOAT_EQ(back["income"], 0.25f);
}

}  // namespace
}  // namespace vtx
