/*
 * Checks the dictionary from the outside: when Changed is raised, which models stay subscribed and
 * what the JSON form holds. A RaiseCounter on Changed counts the raises, and Crate models held by
 * shared_ptr are changed directly to see whether the change still reaches the dictionary. Counters
 * are attached late or set back to 0 so that setup steps stay out of the number checked.
 */
#include "framework/stats/observable_dict.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/stats/test_models.h"

namespace vtx {
namespace {

using testing::Crate;
using testing::RaiseCounter;

TEST(ObservableDictTest, ChangesRaiseAndDuplicatesChangeNothing) {
  ObservableDict<std::string, int> dict;
  RaiseCounter changed(dict.Changed);
  dict.Add("gold", 5);
  dict.Add({"diamond", 50});
  // The insert is refused before Add gets to its raise, so gold stays 5 and the count stays 2.
  EXPECT_THROW(dict.Add("gold", 7), DuplicateKeyException);
  EXPECT_EQ(dict["gold"], 5);
  EXPECT_EQ(changed.count, 2);

  dict.Set("gold", 6);
  dict.Set("part", 9);
  EXPECT_EQ(changed.count, 4);
  EXPECT_FALSE(dict.Remove("rock"));
  EXPECT_TRUE(dict.Remove("diamond"));
  EXPECT_EQ(changed.count, 5);
  EXPECT_EQ(dict.Keys(), (std::vector<std::string>{"gold", "part"})) << "insertion order survives a removal";

  EXPECT_TRUE(dict.Contains({"gold", 6}));
  EXPECT_FALSE(dict.Contains({"gold", 5}));
  // The pair type is spelled out because bare braces could also build a std::string key from a
  // pointer and a length, leaving the two Remove overloads ambiguous.
  EXPECT_THROW(dict.Remove(std::pair<std::string, int>{"gold", 6}), NotImplementedException);
  std::pair<std::string, int> out[2];
  EXPECT_THROW(dict.CopyTo(out, 0), NotImplementedException);
  EXPECT_THROW((void)dict["rock"], KeyNotFoundException);

  dict.Clear();
  EXPECT_EQ(changed.count, 6);
  EXPECT_EQ(dict.Count(), 0u);
}

TEST(ObservableDictTest, TheIndexerLeavesSubscriptionsAsTheyAre) {
  auto a = std::make_shared<Crate>(1);
  auto b = std::make_shared<Crate>(2);
  ObservableDict<int, std::shared_ptr<Crate>> dict;
  dict.Add(1, a);
  RaiseCounter changed(dict.Changed);
  a->SetGold(3);
  EXPECT_EQ(changed.count, 1);
  dict.Set(1, b);  // replaces a
  changed.count = 0;
  a->SetGold(4);
  b->SetGold(5);
  EXPECT_EQ(changed.count, 1) << "the replaced model still reports, the one put in by index does not";
  dict.Set(2, a);  // a new key by index
  changed.count = 0;
  // Add raises once for itself and only then subscribes b, so the next SetGold makes the count 2.
  // The b under key 1 adds nothing, as Set never subscribed it.
  dict.Add(3, b);
  b->SetGold(6);
  EXPECT_EQ(changed.count, 2) << "Add subscribes";
  dict.Remove(3);
  changed.count = 0;
  b->SetGold(7);
  EXPECT_EQ(changed.count, 0) << "Remove unsubscribes";
}

TEST(ObservableDictTest, ModelsThatOutliveTheDictionaryAreSafe) {
  auto a = std::make_shared<Crate>(1);
  auto b = std::make_shared<Crate>(2);
  {
    ObservableDict<int, std::shared_ptr<Crate>> shortLived;
    shortLived.Add(7, b);
    shortLived.Add(8, a);
    // Leaves a subscribed but no longer held, and b held twice with one subscription; the
    // destructor has to end both kinds.
    shortLived.Set(8, b);
  }
  a->SetGold(8);  // must not reach the destroyed dictionary
  b->SetGold(9);
  EXPECT_FALSE(a->PropertyChanged.HasListeners());
  EXPECT_FALSE(b->PropertyChanged.HasListeners());
}

TEST(ObservableDictTest, JsonFormIsTwoParallelArrays) {
  ObservableDict<std::string, int> empty;
  EXPECT_EQ(empty.ToJson(), R"({"_keys":[],"_values":[]})");
  ObservableDict<std::string, int> back;
  back.Add("stale", 1);
  // Empty arrays still count as content, so the stale pair goes; a missing or null array would
  // make ReadJson return early and keep it.
  back.ReadJson(nlohmann::json::parse(empty.ToJson()));
  EXPECT_EQ(back.Count(), 0u);

  ObservableDict<std::string, int> dict;
  dict.Add("b", 2);
  dict.Add("a", 1);
  EXPECT_EQ(dict.ToJson(), R"({"_keys":["b","a"],"_values":[2,1]})");
  EXPECT_EQ(nlohmann::json(dict).dump(), dict.ToJson()) << "as a member of other JSON too";

  ObservableDict<std::string, int> shortValues;
  shortValues.ReadJson(nlohmann::json::parse(R"({"_keys":["x","y"],"_values":[4]})"));
  EXPECT_EQ(shortValues["x"], 4);
  EXPECT_EQ(shortValues["y"], 0) << "a key without a value gets the type's default";

  ObservableDict<std::string, std::shared_ptr<Crate>> crates;
  crates.Add("c", std::make_shared<Crate>(9));
  ObservableDict<std::string, std::shared_ptr<Crate>> copy;
  copy.ReadJson(nlohmann::json::parse(crates.ToJson()));
  EXPECT_EQ(copy["c"]->Gold(), 9);
  RaiseCounter changed(copy.Changed);
  copy["c"]->SetGold(10);
  EXPECT_EQ(changed.count, 1) << "models read from JSON report too";
}

}  // namespace
}  // namespace vtx
