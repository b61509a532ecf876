// The HQ client's waits on its events keep their places among the events'
// other handlers, run once, and pass the raise's arguments on.
#include "services/hq/vtx_hq_do_after_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DoAfterEventTest, ActionsRunOnceInSubscriptionOrderAmongTheOtherHandlers) {
  engine::Event<int> event;
  std::vector<std::string> ran;
  vtx::DoAfterEvent(event, [&](int v) { ran.push_back("first " + std::to_string(v)); });
  auto listener = event.Subscribe([&](int v) { ran.push_back("listener " + std::to_string(v)); });
  vtx::DoAfterEvent(event, [&](int v) { ran.push_back("second " + std::to_string(v)); });
  event.Raise(1);
  event.Raise(2);
  EXPECT_EQ(ran, (std::vector<std::string>{"first 1", "listener 1", "second 1", "listener 2"}));
  EXPECT_EQ(event.Count(), 1u) << "only the listener is left";
}

TEST(DoAfterEventTest, AnActionWaitsForARaiseThatFindsItReady) {
  engine::Event<> changed;
  bool open = false;
  int ran = 0;
  vtx::DoAfterEvent(changed, [&] { ++ran; }, [&] { return open; });
  changed.Raise();
  EXPECT_EQ(ran, 0) << "raised while still closed";
  open = true;
  changed.Raise();
  changed.Raise();
  EXPECT_EQ(ran, 1);
  vtx::DoAfterEvent(changed, nullptr);
  EXPECT_EQ(changed.Count(), 0u) << "no action, nothing subscribed";
}

}  // namespace
