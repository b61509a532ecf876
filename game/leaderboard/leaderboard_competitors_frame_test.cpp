/*
 * Plays whole gains on a five-row table and checks ranks, slots, wraps and timing. SetUp builds
 * the table before each test; Play lays out a gain, steps the world frame by frame to the end and
 * gathers what it saw in a Watch for the test to assert on. Watch fields that start true are
 * cleared at the first violation and not set again, so one bad frame is enough to show. Tests that
 * inspect the starting layout first call Reset before Play lays out the same gain again.
 */
#include "game/leaderboard/leaderboard_competitors_frame.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/ui/image.h"
#include "game/leaderboard/leaderboard_test_support.h"

namespace game {
namespace {

using testing::LeaderboardTest;

class CompetitorsFrameTest : public LeaderboardTest {
 protected:
  void SetUp() override {
    LeaderboardTest::SetUp();
    ASSERT_NE(BuildTable(), nullptr);
    ASSERT_NE(frame, nullptr);
    // kSlots and the row indices in the tests hold for exactly five rows. A fatal failure here
    // keeps the test body from running.
    ASSERT_EQ(frame->CompetitorElements().size(), 5u);
  }

  struct Watch {
    int completions = 0;
    int orderings = 0;
    int wraps = 0;
    bool done = false;
    float maxPlayerScale = 0;
    bool playerLeftItsSlot = false;
    bool playerUnmaskedWhileMoving = true;
    bool rankCountedDownSteadily = true;
    bool othersOnlyMovedDown = true;
    std::vector<int> wrappedRanks;
    bool wrappedAbovePlayer = true;  // every re-entering row ranks better than the player then shows
  };

  // Lays out for rank P and gain k and plays the move to its end, one frame
  // of 1/60 s at a time, watching every row.
  Watch Play(int P, int k) {
    frame->UpdateProgress(P, LeaderboardTableElement::GetMovementTime(k), k);
    Watch w;
    LeaderboardCompetitorElement* player = frame->PlayerElement();
    for (const auto& e : frame->CompetitorElements())
      e->SentToTop.Add([&w, player](LeaderboardCompetitorElement* row) {
        ++w.wraps;
        // The rank is already the new one, because the frame's own handler was added in Awake,
        // ahead of this one: a bottom row of 52 is noted as 47.
        w.wrappedRanks.push_back(row->Position());
        if (row->Position() >= player->Position()) w.wrappedAbovePlayer = false;
      });
    frame->OrderingCompleted.Add([&w] { ++w.orderings; });
    frame->ReorderCompetitors([&w] {
      ++w.completions;
      w.done = true;
    });
    float playerY = player->SelfRectTransform()->AnchoredPosition().y;
    int lastRank = P;
    std::vector<float> lastY;
    for (const auto& e : frame->CompetitorElements()) lastY.push_back(e->SelfRectTransform()->AnchoredPosition().y);
    int wrapsBefore = 0;
    // 400 frames are about 6.7 s, a limit that ends the loop even if completion never comes.
    for (int i = 0; i < 400 && !w.done; ++i) {
      world.Frame(1.0f / 60);
      w.maxPlayerScale = std::max(w.maxPlayerScale, player->GetTransform()->LocalScale().x);
      if (std::abs(player->SelfRectTransform()->AnchoredPosition().y - playerY) > 1e-3f) w.playerLeftItsSlot = true;
      // The frame that completes the sequence also turns masking back on, so it is left out
      // through done.
      if (!w.done && player->Background()->Maskable()) w.playerUnmaskedWhileMoving = false;
      int rank = player->Position();
      // The rank may stay or fall from frame to frame but must not drop below the target P - k.
      if (rank > lastRank || rank < P - k) w.rankCountedDownSteadily = false;
      lastRank = rank;
      for (std::size_t j = 0; j < lastY.size(); ++j) {
        float y = frame->CompetitorElements()[j]->SelfRectTransform()->AnchoredPosition().y;
        // A rise is allowed only as a wrap from the bottom to the top.
        if (frame->CompetitorElements()[j].Get() != player && y > lastY[j] + 1e-3f && w.wraps == wrapsBefore)
          w.othersOnlyMovedDown = false;
        lastY[j] = y;
      }
      // Updated after the row loop, so a wrap made during this frame still excuses a rise seen in
      // it.
      wrapsBefore = w.wraps;
    }
    // Half a second more is played, so a second completion or a late wrap would still be counted.
    world.RunFrames(30);
    return w;
  }

  // One pitch of 55.5 apart and centred on 0; the wrap bounds at 138.75 lie half a pitch beyond
  // the outer slots.
  static constexpr float kSlots[5] = {111, 55.5f, 0, -55.5f, -111};

  // Compares row i with slot i, so it suits only a reset table or a gain that brings each row
  // round to its own slot.
  void ExpectRowsInTheirSlots() {
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(frame->CompetitorElements()[i]->SelfRectTransform()->AnchoredPosition().y, kSlots[i], 0.05f) << i;
  }
};

TEST_F(CompetitorsFrameTest, FourPlacesScrollEveryOtherRowOneFullCycle) {
  frame->UpdateProgress(50, LeaderboardTableElement::GetMovementTime(4), 4);
  EXPECT_EQ(RowsTopToBottom(), (std::vector<std::string>{"#48", "#49", "YOU #50", "#51", "#52"}));
  EXPECT_EQ(frame->PlayerArrayPosition(), 2);
  EXPECT_EQ(frame->PlayerElement()->NameText()->GetText(), "YOU");
  EXPECT_EQ(frame->PlayerElement()->GetTransform()->GetSiblingIndex(),
            static_cast<int>(frame->GetTransform()->ChildCount()) - 1)
      << "the player's row is drawn above the others";
  // 222 is four pitches and the margin adds a fifth, so each row travels 277.5, the whole distance
  // between the bounds, and ends where it began.
  EXPECT_FLOAT_EQ(frame->MovementAmount(), 222);
  for (int j : {0, 1, 3, 4}) EXPECT_EQ(frame->GetCompetitorCycleMarginToPlayer(j), 1) << j;
  frame->Reset();

  Watch w = Play(50, 4);
  EXPECT_EQ(w.completions, 1);
  EXPECT_EQ(w.orderings, 1);
  EXPECT_EQ(w.wraps, 4) << "each of the four rows wraps once";
  EXPECT_TRUE(w.wrappedAbovePlayer);
  EXPECT_FALSE(w.playerLeftItsSlot);
  EXPECT_TRUE(w.rankCountedDownSteadily);
  EXPECT_TRUE(w.othersOnlyMovedDown);
  EXPECT_TRUE(w.playerUnmaskedWhileMoving);
  EXPECT_NEAR(w.maxPlayerScale, 1.1f, 1e-3f);
  EXPECT_FLOAT_EQ(frame->PlayerElement()->GetTransform()->LocalScale().x, 1);
  EXPECT_TRUE(frame->PlayerElement()->Background()->Maskable()) << "maskable again at the end";
  // Each other row gains 1 from the margin and loses 5 in its wrap: #48 ends as 44 and #52 as 48.
  EXPECT_EQ(RowsTopToBottom(), (std::vector<std::string>{"#44", "#45", "YOU #46", "#47", "#48"}));
  ExpectRowsInTheirSlots();
  for (const auto& e : frame->CompetitorElements()) EXPECT_FALSE(e->IsMoving());
}

TEST_F(CompetitorsFrameTest, OnePlacePassesTheRowAboveAndWrapsTheBottomRow) {
  frame->UpdateProgress(50, LeaderboardTableElement::GetMovementTime(1), 1);
  EXPECT_EQ(frame->GetCompetitorCycleMarginToPlayer(1), 1);
  // Rows 0, 4 and 3 lie 2, 3 and 4 slots above the player cyclically, more than the gain of 1.
  for (int j : {0, 3, 4}) EXPECT_EQ(frame->GetCompetitorCycleMarginToPlayer(j), 0) << j;
  frame->Reset();
  Watch w = Play(50, 1);
  EXPECT_EQ(w.completions, 1);
  // Only the row at -111 crosses the lower bound: 55.5 further down is -166.5, past -138.75, so 52
  // returns as 47.
  EXPECT_EQ(w.wrappedRanks, (std::vector<int>{47}));
  EXPECT_TRUE(w.wrappedAbovePlayer);
  EXPECT_EQ(RowsTopToBottom(), (std::vector<std::string>{"#47", "#48", "YOU #49", "#50", "#51"}));
  // The row that stood for 49 passed the player and now stands for 50 below.
  EXPECT_NEAR(frame->CompetitorElements()[1]->SelfRectTransform()->AnchoredPosition().y, -55.5f, 0.05f);
  EXPECT_EQ(frame->CompetitorElements()[1]->Position(), 50);
  EXPECT_TRUE(w.othersOnlyMovedDown);
}

TEST_F(CompetitorsFrameTest, ReachingFirstPlaceUsesTheSecondSlotAndTheFirstPlaceFrame) {
  frame->UpdateProgress(3, LeaderboardTableElement::GetMovementTime(2), 2);
  // The new rank 3 - 2 = 1 is clamped to 2, which gives index 1.
  EXPECT_EQ(frame->PlayerArrayPosition(), 1);
  LeaderboardCompetitorElement* player = frame->PlayerElement();
  EXPECT_EQ(player, frame->CompetitorElements()[1].Get());
  EXPECT_TRUE(player->OuterFrame()->Enabled());
  EXPECT_EQ(engine::Resources::PathOf(player->OuterFrame()->GetSprite().get()), "Leaderboard/RowFrameFirst");
  for (int j : {0, 2, 3, 4}) EXPECT_FALSE(frame->CompetitorElements()[j]->OuterFrame()->Enabled()) << j;
  EXPECT_EQ(RowsTopToBottom(), (std::vector<std::string>{"#2", "YOU #3", "#4", "#5", "#6"}));
  frame->Reset();
  Watch w = Play(3, 2);
  EXPECT_EQ(w.completions, 1);
  // Row 3 starts as #5 at -55.5, scrolls 111 past the bottom and returns to the top as 5 - 5 = 0.
  EXPECT_EQ(RowsTopToBottom(), (std::vector<std::string>{"#0", "YOU #1", "#2", "#3", "#4"}));
  // Nobody ranks above first place: the slot above the player is left blank.
  LeaderboardCompetitorElement* above = nullptr;
  for (const auto& e : frame->CompetitorElements())
    if (e->Position() == 0) above = e.Get();
  ASSERT_NE(above, nullptr);
  EXPECT_FALSE(above->Background()->Enabled());
  EXPECT_FALSE(above->NameText()->Enabled());
  EXPECT_FALSE(above->CountryFlag()->Enabled());

  // The next layout gives every row a real rank again.
  frame->Reset();
  // The new rank 37 puts the player at index 2, so the rows stand for 38 to 42.
  frame->UpdateProgress(40, 1.0f, 3);
  for (const auto& e : frame->CompetitorElements()) EXPECT_TRUE(e->Background()->Enabled());
  EXPECT_EQ(engine::Resources::PathOf(frame->PlayerElement()->OuterFrame()->GetSprite().get()),
            "Leaderboard/RowFrameOther");
}

TEST_F(CompetitorsFrameTest, TheSequenceLastsOneSecondPlusTheMoveAndResetPutsRowsBack) {
  float move = LeaderboardTableElement::GetMovementTime(4);
  frame->UpdateProgress(50, move, 4);
  bool done = false;
  frame->ReorderCompetitors([&] { done = true; });
  int frames = 0;
  while (!done && frames < 600) {
    world.Frame(1.0f / 120);
    ++frames;
  }
  // Two scalings of 0.5 s surround the move. Completion is noticed only at frame steps, hence the
  // slack of two frames.
  EXPECT_NEAR(frames / 120.0f, 1.0f + move, 2.0f / 120);
  // Closed halfway through a later move: every row goes back to its slot.
  frame->UpdateProgress(46, move, 4);
  // A null callback is allowed, as the sequence tests it before calling.
  frame->ReorderCompetitors(nullptr);
  world.RunFrames(50);
  frame->Reset();
  // Time runs on after the reset to show that nothing of the dropped move starts again.
  world.RunFrames(120);
  ExpectRowsInTheirSlots();
  for (const auto& e : frame->CompetitorElements()) {
    EXPECT_FALSE(e->IsMoving());
    EXPECT_FLOAT_EQ(e->GetTransform()->LocalScale().x, 1);
  }
}

// A move far longer than the frame (a huge league's gain, a long frame) ends:
// each step wraps a row a bounded number of times and leaves it inside the
// frame, and the rank next to the player's stops at the top of the int range.
TEST_F(CompetitorsFrameTest, AMoveOfAnyLengthEndsWithEveryRowInsideTheFrame) {
  // 277.5 is one ordinary cycle. 1e7 in 0.5 s is about 333,333 units a frame, some 1,201 cycles
  // and so above MaxWrapsPerStep. 3e38 is close to the largest float, so dividing it by 0.5
  // already overflows.
  const float amounts[] = {277.5f, 1e7f, 1e12f, 3e38f, std::numeric_limits<float>::infinity()};
  for (float amount : amounts) {
    SCOPED_TRACE(amount);
    frame->UpdateProgress(50, 0.5f, 4);
    LeaderboardCompetitorElement* row = frame->CompetitorElements().front().Get();
    int wraps = 0;
    auto token = row->SentToTop.Add([&](LeaderboardCompetitorElement*) { ++wraps; });
    row->StartMoving(amount, 0.5f, -138.75f, 138.75f);
    for (int i = 0; i < 120 && row->IsMoving(); ++i) world.Frame(1.0f / 60);
    // The listener refers to this pass's wraps counter, so it must go before the counter does.
    row->SentToTop.Remove(token);
    EXPECT_FALSE(row->IsMoving());
    const float y = row->SelfRectTransform()->AnchoredPosition().y;
    EXPECT_GT(y, -138.75f);
    EXPECT_LE(y, 138.75f);
    EXPECT_GE(wraps, 1);
    frame->Reset();
  }
  // The player is at index 2, so the last row would stand for the maximum plus 2 and is held at
  // the maximum.
  frame->UpdateProgress(std::numeric_limits<int>::max(), 0.5f, 1);
  EXPECT_EQ(frame->CompetitorElements().back()->Position(), std::numeric_limits<int>::max());
  EXPECT_EQ(frame->PlayerElement()->Position(), std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace game
