#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Event;

namespace {
struct Listener {
  std::vector<std::string>* log;
  std::string name;
  void On(int v) { log->push_back(name + std::to_string(v)); }
  void Other(int v) { log->push_back(name + "other" + std::to_string(v)); }
};
}  // namespace

TEST(EventTest, HandlersRunInOrderAndRemoveByIdentity) {
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  Event<int> e;
  e.Raise(0);  // no handler: nothing
  EXPECT_FALSE(e.HasListeners());
  e.Add(&a, &Listener::On);
  e.Add(&b, &Listener::On);
  e.Add(&a, &Listener::Other);
  auto token = e.Add([&](int v) { log.push_back("lambda" + std::to_string(v)); });
  e.Raise(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "aother1", "lambda1"}));
  log.clear();
  EXPECT_TRUE(e.Remove(&a, &Listener::On));
  EXPECT_FALSE(e.Remove(&a, &Listener::On)) << "removing what is not there does nothing";
  EXPECT_TRUE(e.Remove(token));
  e.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"b2", "aother2"}));
}

TEST(EventTest, RemoveTakesTheMostRecentDuplicate) {
  std::vector<std::string> log;
  Listener a{&log, "a"};
  Event<int> e;
  auto first = e.Add([&](int) { log.push_back("x"); });
  e.Add(&a, &Listener::On);
  e.Add(&a, &Listener::On);
  e.Remove(&a, &Listener::On);
  EXPECT_EQ(e.Count(), 2u);
  e.Remove(first);
  e.Raise(7);
  EXPECT_EQ(log, (std::vector<std::string>{"a7"}));
}

TEST(EventTest, RaiseIteratesASnapshot) {
  Event<> e;
  std::vector<std::string> log;
  engine::EventToken second = 0;
  engine::EventToken self = 0;
  self = e.Add([&] {
    log.push_back("one-shot");
    e.Remove(self);
    e.Remove(second);  // removed during the raise: still runs in this raise
    e.Add([&] { log.push_back("late"); });
  });
  second = e.Add([&] { log.push_back("second"); });
  e.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"one-shot", "second"}));
  log.clear();
  e.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"late"}));
}
