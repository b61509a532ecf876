// ListStat, DictStat and ObjectStat: the stats that keep a collection's or a
// model's JSON text as their value.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/stats/dict_stat.h"
#include "framework/stats/list_stat.h"
#include "framework/stats/object_stat.h"
#include "framework/stats/test_models.h"

namespace vtx {
namespace {

using testing::Crate;
using testing::RaiseCounter;

// Names that would fool a match on the type's name.
struct ObservableListLookalike {};
// As an element type its name puts "ObservableDict" inside a list's type name, yet the list must
// still be classed as a list.
struct ObservableDictEntry {
  int n = 0;
};

// A stat's kind decides how it is handled, so it has to follow from the type itself. A model
// counts as one both directly and through a shared pointer.
TEST(StatTypeTest, TheKindComesFromTheTypeNotItsName) {
  struct Case {
    const StatType& type;
    StatKind kind;
  };
  const Case cases[] = {
      {StatTypeOf<std::int32_t>(), StatKind::Value},
      {StatTypeOf<std::string>(), StatKind::Value},
      {StatTypeOf<ObservableListLookalike>(), StatKind::Value},
      {StatTypeOf<ObservableList<int>>(), StatKind::List},
      {StatTypeOf<ObservableList<ObservableDictEntry>>(), StatKind::List},
      {StatTypeOf<ObservableDict<std::string, int>>(), StatKind::Dict},
      {StatTypeOf<IObservableModel>(), StatKind::Model},
      {StatTypeOf<Crate>(), StatKind::Model},
      {StatTypeOf<std::shared_ptr<Crate>>(), StatKind::Model},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.name);
    EXPECT_EQ(c.type.kind, c.kind);
    // Despite its name, IsCollection is true for models as well as for lists and dictionaries;
    // just plain values give false.
    EXPECT_EQ(c.type.IsCollection(), c.kind != StatKind::Value);
  }
  EXPECT_EQ(StatTypeOf<ObservableListLookalike>().name, "ObservableListLookalike");
}

// The text is normalised on construction: a bare array, or no text at all, ends up as an object
// with a "_list" member. This is not a change, so the stat stays clean.
TEST(ListStatTest, ABareArrayBecomesTheObjectForm) {
  ListStat<int> stat("[3,5]");
  auto& list = stat.Get<ObservableList<int>>();
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(stat.Current(), R"({"_list":[3,5]})");
  EXPECT_EQ(ListStat<int>("").Current(), R"({"_list":[]})");
  EXPECT_EQ(ListStat<int>(R"({"_list" : [1]})").Get<ObservableList<int>>()[0], 1);
  EXPECT_FALSE(stat.IsDirty());
  EXPECT_EQ(stat.GetStatType().name, "ObservableList<int>");
}

TEST(ListStatTest, ChangesThroughTheLiveListMarkTheStatDirty) {
  ListStat<int> stat("[1]");
  RaiseCounter changed(stat.Changed);
  std::string seen;
  // The listener reads the text during the notice itself, so the stat must refresh its text before
  // it raises Changed.
  stat.Changed.Add([&] { seen = stat.Current(); });
  stat.Get<ObservableList<int>>().Add(2);
  EXPECT_TRUE(stat.IsDirty());
  EXPECT_EQ(changed.count, 1);
  EXPECT_EQ(stat.Current(), R"({"_list":[1,2]})");
  EXPECT_EQ(seen, stat.Current()) << "listeners of Changed already see the new text";
}

TEST(ListStatTest, SetReplacesTheContentOfTheSameList) {
  ListStat<int> stat("[1]");
  // Callers may hold on to the live list, so its address is remembered to prove that Set refills
  // that list and does not put another in its place.
  auto* held = &stat.Get<ObservableList<int>>();
  EXPECT_FALSE(stat.Set(stat.Current())) << "the same text is no change";
  EXPECT_FALSE(stat.IsDirty());

  EXPECT_TRUE(stat.Set(R"({"_list":[7,8,9]})"));
  EXPECT_EQ(&stat.Get<ObservableList<int>>(), held);
  EXPECT_EQ(held->Items(), (std::vector<int>{7, 8, 9}));
  EXPECT_TRUE(stat.IsDirty());

  // Cleared first, so that the last check can tell whether the failed write marked the stat dirty.
  stat.SetIsDirty(false);
  std::string before = stat.Current();
  // The text breaks off inside the array. The parse error reaches the caller, and both the text
  // and the held list keep their three items.
  EXPECT_THROW(stat.Set("{\"_list\":[1,"), nlohmann::json::exception);
  EXPECT_EQ(stat.Current(), before) << "malformed text changes nothing";
  EXPECT_EQ(held->Count(), 3u);
  EXPECT_FALSE(stat.IsDirty());
}

// Loading stored text must not look like a change by the player, or each load would cause a save.
// The held list is refilled in place and stays connected, so a later Add does mark the stat.
TEST(ListStatTest, ReconstructLoadsQuietlyIntoTheHeldList) {
  ListStat<int> stat("");
  auto& held = stat.Get<ObservableList<int>>();
  RaiseCounter changed(stat.Changed);
  stat.Reconstruct(R"({"_list":[4,4]})");
  EXPECT_EQ(held.Count(), 2u);
  EXPECT_FALSE(stat.IsDirty());
  EXPECT_EQ(changed.count, 0);
  held.Add(5);
  EXPECT_TRUE(stat.IsDirty()) << "the list still reports to its stat";
}

// Reading and writing use different types here: writes take JSON text, reads give the list. The
// element type is part of the match, so a list of floats is refused too.
TEST(ListStatTest, OnlyTextWritesAndOnlyItsOwnListReads) {
  ListStat<int> stat("[1]");
  EXPECT_THROW(stat.Set(5), InvalidCastException);
  EXPECT_THROW(stat.Get<std::string>(), InvalidCastException);
  EXPECT_THROW(stat.Get<ObservableList<float>>(), InvalidCastException);
  using IntDict = ObservableDict<int, int>;
  // The alias is needed because the comma between two template arguments would split the macro's
  // argument.
  EXPECT_THROW(stat.Get<IntDict>(), InvalidCastException);
}

TEST(ListStatTest, ModelItemsMarkTheStatDirty) {
  ListStat<std::shared_ptr<Crate>> stat(R"([{"_gold":1}])");
  auto& crates = stat.Get<ObservableList<std::shared_ptr<Crate>>>();
  // The change passes from the crate to its list and on to the stat, although the list itself
  // gained and lost nothing.
  crates[0]->SetGold(2);
  EXPECT_TRUE(stat.IsDirty());
  EXPECT_EQ(stat.Current(), R"({"_list":[{"_gold":2}]})");
}

using GoldDict = ObservableDict<std::string, int>;
using GoldDictStat = DictStat<std::string, int>;

// Dictionaries follow the same rules as lists: edits to the live object update the text, and Set
// refills the same object, so the reference taken at the start stays valid.
TEST(DictStatTest, LiveDictionaryChangesAndSet) {
  GoldDictStat stat(R"({"_keys":["gold"],"_values":[3]})");
  auto& dict = stat.Get<GoldDict>();
  EXPECT_EQ(dict["gold"], 3);
  EXPECT_FALSE(stat.IsDirty());
  dict.Set("gold", 4);
  EXPECT_TRUE(stat.IsDirty());
  EXPECT_EQ(stat.Current(), R"({"_keys":["gold"],"_values":[4]})");

  EXPECT_TRUE(stat.Set(R"({"_keys":["a","b"],"_values":[1,2]})"));
  EXPECT_EQ(&stat.Get<GoldDict>(), &dict);
  EXPECT_EQ(dict.Keys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(stat.Set(stat.Current()));
  EXPECT_THROW(stat.Get<ObservableList<int>>(), InvalidCastException);
  EXPECT_THROW(stat.Set(1.5f), InvalidCastException);
  EXPECT_EQ(GoldDictStat("").Current(), R"({"_keys":[],"_values":[]})");
}

TEST(ObjectStatTest, TheModelsChangesMarkTheStatDirty) {
  ObjectStat<Crate> stat("");
  // Unlike the list and dictionary stats, empty text is not normalised here, yet a usable model
  // exists from the start. The text first changes when the model does.
  EXPECT_EQ(stat.Current(), "") << "the constructor's text is kept";
  auto crate = stat.Get<Crate>();
  ASSERT_TRUE(crate);
  RaiseCounter changed(stat.Changed);
  crate->SetGold(7);
  EXPECT_TRUE(stat.IsDirty());
  EXPECT_EQ(changed.count, 1);
  EXPECT_EQ(stat.Current(), R"({"_gold":7})");
  // The stat reports the general model type, although reads must ask for Crate itself.
  EXPECT_EQ(stat.GetStatType().name, "IObservableModel");
}

TEST(ObjectStatTest, SetTakesAModelOrItsText) {
  ObjectStat<Crate> stat(R"({"_gold":1})");
  auto old = stat.Get<Crate>();
  EXPECT_FALSE(stat.Set(old)) << "the same model";
  // Passing the model by reference is recognised as the object already held, just like passing its
  // shared pointer.
  EXPECT_FALSE(stat.Set(*old)) << "the same object";

  auto fresh = std::make_shared<Crate>(5);
  EXPECT_TRUE(stat.Set(fresh));
  EXPECT_EQ(stat.Get<Crate>(), fresh);
  EXPECT_EQ(stat.Current(), R"({"_gold":5})");
  // The test still owns the old crate, so it can change after being replaced; the stat must have
  // stopped listening to it.
  old->SetGold(99);
  EXPECT_EQ(stat.Current(), R"({"_gold":5})") << "the replaced model no longer reports";

  stat.SetIsDirty(false);
  // Text is compared with the current text: the same gold of 5 is no change, while 6 loads a new
  // value.
  EXPECT_FALSE(stat.Set(std::string(R"({"_gold":5})")));
  EXPECT_TRUE(stat.Set(std::string(R"({"_gold":6})")));
  EXPECT_EQ(stat.Get<Crate>()->Gold(), 6);
  EXPECT_TRUE(stat.IsDirty());
}

TEST(ObjectStatTest, AnEqualModelIsAdoptedSoItsLaterChangesAreSaved) {
  ObjectStat<Crate> stat(R"({"_gold":1})");
  auto old = stat.Get<Crate>();
  auto equal = std::make_shared<Crate>(1);
  // The two crates have equal content but are different objects. Were this treated as no change,
  // the stat would go on watching the old crate and miss what the caller later does to the new
  // one.
  EXPECT_TRUE(stat.Set(equal));
  EXPECT_EQ(stat.Get<Crate>(), equal);
  stat.SetIsDirty(false);
  equal->SetGold(8);
  EXPECT_TRUE(stat.IsDirty()) << "the caller's object is the stat's model";
  EXPECT_EQ(stat.Current(), R"({"_gold":8})");
  old->SetGold(99);
  EXPECT_EQ(stat.Current(), R"({"_gold":8})") << "the replaced model no longer reports";
}

TEST(ObjectStatTest, WrongTypesAreRefusedWithTheirNames) {
  ObjectStat<Crate> stat("");
  try {
    stat.Set(12);
    FAIL() << "an int is not a crate";
  } catch (const InvalidCastException& e) {
    // The message names both the type that was given and the model type that was expected.
    EXPECT_EQ(e.Message(), "Cannot cast value of type int to type Crate");
  }
  EXPECT_THROW(stat.Get<IObservableModel>(), InvalidCastException) << "only the exact model type reads";
  EXPECT_THROW(stat.Get<std::string>(), InvalidCastException);
}

TEST(ObjectStatTest, ReconstructSwapsInTheStoredModel) {
  ObjectStat<Crate> stat("");
  auto before = stat.Get<Crate>();
  // Where a list stat refills its held list, this one replaces the model object, so callers must
  // fetch it again after a load.
  stat.Reconstruct(R"({"_gold":40})");
  EXPECT_EQ(stat.Get<Crate>()->Gold(), 40);
  EXPECT_FALSE(stat.IsDirty());
  // The shared pointer keeps the earlier crate alive, so changing it is valid but no longer
  // reaches the stat.
  before->SetGold(1);
  EXPECT_FALSE(stat.IsDirty()) << "the earlier model is detached, not dangling";
  stat.Get<Crate>()->SetGold(41);
  EXPECT_TRUE(stat.IsDirty());
}

}  // namespace
}  // namespace vtx
