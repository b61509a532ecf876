/*
 * Checks the order in which ReadyLatch runs its waiting actions, that each runs once, and what
 * happens when an action uses the latch it is run by.
 */
#include "framework/runtime/ready_latch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vtx::ReadyLatch;

TEST(ReadyLatchTest, WaitingActionsRunOnceInOrderWhenItOpens) {
  ReadyLatch latch;
  std::vector<std::string> ran;
  latch.DoWhenReady([&] { ran.push_back("a"); });
  latch.DoWhenReady({});  // nothing to run: ignored
  // The latch already counts as open while b runs, so the nested action runs inside b and not
  // through the queue.
  latch.DoWhenReady([&] {
    ran.push_back("b");
    latch.DoWhenReady([&] { ran.push_back("asked while opening"); });
  });
  EXPECT_TRUE(ran.empty());
  latch.SetReady(true);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "asked while opening"}));
  latch.SetReady(true);
  latch.SetReady(false);
  latch.SetReady(true);
  EXPECT_EQ(ran.size(), 3u) << "each action runs once";
  latch.DoWhenReady([&] { ran.push_back("at once"); });
  EXPECT_EQ(ran.back(), "at once");
}

TEST(ReadyLatchTest, AnActionThatClosesItLeavesTheRestWaiting) {
  ReadyLatch latch;
  std::vector<std::string> ran;
  latch.DoWhenReady([&] {
    ran.push_back("closes");
    latch.SetReady(false);
  });
  latch.DoWhenReady([&] { ran.push_back("later"); });
  // The first action leaves the queue before it runs, and closing the latch ends the loop, so only
  // "later" remains for the next opening.
  latch.SetReady(true);
  EXPECT_EQ(ran, (std::vector<std::string>{"closes"}));
  EXPECT_FALSE(latch.IsReady());
  latch.SetReady(true);
  EXPECT_EQ(ran, (std::vector<std::string>{"closes", "later"}));
  latch.Reset();
  latch.DoWhenReady([&] { ran.push_back("dropped"); });
  latch.Reset();
  latch.SetReady(true);
  EXPECT_EQ(ran.size(), 2u) << "a reset drops what waits";
}
