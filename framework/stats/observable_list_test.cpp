/*
 * Checks how the list pairs its changes with raises of Changed and with subscriptions to the
 * models it holds, then its JSON form. The subscription tests change a Crate directly and read a
 * RaiseCounter on the list, while the lifetime tests let the list go out of scope first and then
 * ask the model whether it has listeners left. Subscriptions are counted, not just on or off: a
 * model added twice is subscribed twice.
 */
#include "framework/stats/observable_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/stats/test_models.h"

namespace vtx {
namespace {

using testing::Crate;
using testing::RaiseCounter;
using CrateList = ObservableList<std::shared_ptr<Crate>>;

TEST(ObservableListTest, EveryChangeRaisesChangedOnce) {
  ObservableList<int> list;
  RaiseCounter changed(list.Changed);
  list.Add(4);
  list.Add(8);
  list.Add(15);
  EXPECT_EQ(changed.count, 3);
  EXPECT_FALSE(list.Remove(99));
  EXPECT_EQ(changed.count, 3) << "removing an absent item is no change";
  // Remove takes a value and RemoveAt a position: 4, 8, 15 becomes 4, 15, then 15, and Set makes
  // it 16. Three more raises bring the count to 6.
  EXPECT_TRUE(list.Remove(8));
  list.RemoveAt(0);
  list.Set(0, 16);
  EXPECT_EQ(changed.count, 6);
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(list[0], 16);
  list.Add(23);
  list.Clear();
  EXPECT_EQ(changed.count, 8) << "Clear raises once, however many items";
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_THROW(list.RemoveAt(0), std::out_of_range);
}

TEST(ObservableListTest, RemoveAndClearUnsubscribeWhileIndexChangesLeaveSubscriptionsAsTheyAre) {
  auto a = std::make_shared<Crate>(1);
  auto b = std::make_shared<Crate>(2);
  auto c = std::make_shared<Crate>(3);
  CrateList list;
  list.Add(a);
  list.Add(b);
  list.Add(c);
  RaiseCounter changed(list.Changed);

  a->SetGold(10);
  EXPECT_EQ(changed.count, 1);
  ASSERT_TRUE(list.Remove(a));
  a->SetGold(11);
  EXPECT_EQ(changed.count, 2) << "after Remove the model no longer reaches the list";

  // The removal itself raises once (3) and the change to b, still subscribed, raises again (4).
  list.RemoveAt(0);  // b
  b->SetGold(20);
  EXPECT_EQ(changed.count, 4) << "RemoveAt leaves the model subscribed";

  auto d = std::make_shared<Crate>(4);
  list.Set(0, d);  // replaces c
  changed.count = 0;
  c->SetGold(30);
  d->SetGold(40);
  EXPECT_EQ(changed.count, 1) << "the replaced model still reports, the one put in by index does not";

  // c now has two subscriptions, the one Set left behind and this one. Clear removes one for each
  // item held, so one remains and the next SetGold counts once.
  list.Add(c);
  list.Clear();
  changed.count = 0;
  c->SetGold(31);
  EXPECT_EQ(changed.count, 1) << "Clear ends the subscription Add made, not the one Set left";
}

TEST(ObservableListTest, ModelsRemovedByIndexThatOutliveTheListAreSafe) {
  auto removed = std::make_shared<Crate>(1);
  auto replaced = std::make_shared<Crate>(2);
  {
    CrateList list;
    list.Add(removed);
    list.Add(replaced);
    list.Add(removed);
    list.RemoveAt(0);
    list.Set(0, std::make_shared<Crate>(3));
    // Assign ends the held and the detached subscriptions before it subscribes the new items, so
    // the steps below start from a single subscription to removed.
    list.Assign({removed});
    list.Add(replaced);
    list.RemoveAt(1);
  }
  // Must not reach the destroyed list (AddressSanitizer watches).
  removed->SetGold(5);
  replaced->SetGold(6);
  EXPECT_FALSE(removed->PropertyChanged.HasListeners());
  EXPECT_FALSE(replaced->PropertyChanged.HasListeners());
}

TEST(ObservableListTest, AModelThatOutlivesItsListIsSafe) {
  auto crate = std::make_shared<Crate>(1);
  {
    CrateList list;
    list.Add(crate);
    list.Add(crate);
    // The copy subscribes under its own address, which makes four subscriptions on one crate; each
    // destructor must end its own two.
    CrateList copy(list);
    EXPECT_EQ(copy.Count(), 2u);
  }
  crate->SetGold(5);  // must not reach a destroyed list (AddressSanitizer watches)
  EXPECT_FALSE(crate->PropertyChanged.HasListeners());
}

TEST(ObservableListTest, CopiesSubscribeToModelsAndRaiseNothing) {
  auto crate = std::make_shared<Crate>(1);
  CrateList list;
  list.Add(crate);
  RaiseCounter original(list.Changed);
  // Copying takes the items but not the listeners of Changed, so each list needs its own counter.
  CrateList copy(list);
  RaiseCounter copied(copy.Changed);
  EXPECT_EQ(original.count, 0);
  crate->SetGold(2);
  EXPECT_EQ(original.count, 1);
  EXPECT_EQ(copied.count, 1);
}

TEST(ObservableListTest, JsonFormHoldsTheItemsUnderList) {
  ObservableList<int> list;
  EXPECT_EQ(list.ToJson(), R"({"_list":[]})");
  list.Add(3);
  list.Add(5);
  EXPECT_EQ(list.ToJson(), R"({"_list":[3,5]})");
  EXPECT_EQ(nlohmann::json(list).dump(), list.ToJson()) << "as a member of other JSON too";
  auto back = nlohmann::json::parse(list.ToJson()).get<ObservableList<int>>();
  EXPECT_EQ(back.Items(), list.Items());
  EXPECT_EQ(ObservableList<int>::ParseItems(R"({"_list":[7,9]})"), (std::vector<int>{7, 9}));

  CrateList crates;
  crates.Add(std::make_shared<Crate>(12));
  // A null item has no model to subscribe to, yet it keeps its place in the array as null.
  crates.Add(nullptr);
  EXPECT_EQ(crates.ToJson(), R"({"_list":[{"_gold":12},null]})");
  auto parsed = CrateList::ParseItems(crates.ToJson());
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0]->Gold(), 12);
  EXPECT_EQ(parsed[1], nullptr);

  // The first text fails in the parser; the second is valid JSON and fails only when its item is
  // read as an int.
  EXPECT_THROW(ObservableList<int>::ParseItems("[1,2"), nlohmann::json::exception);
  EXPECT_THROW(ObservableList<int>::ParseItems(R"({"_list":["x"]})"), nlohmann::json::exception);
}

}  // namespace
}  // namespace vtx
