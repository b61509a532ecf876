/*
 * Plays openings of the league table against the stat store and checks rank, league, indicators,
 * callbacks and error messages. Most tests store a league and rank, call UpdateLeaderboard, look
 * at what it shows and stores, then run the animation frame by frame until its callback sets a
 * flag. The fixture's leagues each have a single possible gain, so expected ranks can be worked
 * out by hand; tests of the draw or of bad league data put in their own lists.
 */
#include "game/leaderboard/leaderboard_table_element.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>

#include "framework/stats/int_stat.h"

#include "game/leaderboard/leaderboard_test_support.h"

namespace game {
namespace {

using testing::LeaderboardTest;
using State = LeagueIndicatorState;

// Gains here are 4, 6 and 9 places for leagues 0, 1 and 2, unless a test replaces the list.
class LeaderboardTableTest : public LeaderboardTest {
 protected:
  void SetUp() override {
    LeaderboardTest::SetUp();
    // The fatal assertion ends SetUp before the next line would use a null table.
    ASSERT_NE(BuildTable(), nullptr);
    table->SetLeagueData(FixedLeagues());
  }

  // One game-over opening played to its end: update, animation, frames.
  // Returns how often the completion ran.
  int PlayOpening() {
    // The flag ends the wait, while the counter would show a second call during the extra frames.
    // A completed table sets the flag at once, so RunUntil then runs no frame.
    table->UpdateLeaderboard();
    int completions = 0;
    bool done = false;
    table->PlayUpdateAnimation([&] {
      ++completions;
      done = true;
    });
    RunUntil(done, 5);
    world.RunFrames(30);  // nothing more may run after the end
    return completions;
  }

  // Follows every entry without a null check, so the template has to fill the whole indicator
  // list.
  std::vector<State> Indicators() const {
    std::vector<State> out;
    for (const auto& i : table->LeagueIndicatorElements()) out.push_back(i->State());
    return out;
  }
  std::string Header() const { return world.Find("Header")->GetComponent<engine::Text>()->GetText(); }
};

TEST_F(LeaderboardTableTest, EachOpeningMovesThePlayerUpAndPromotesAtRankOne) {
  // One row is one opening: the stored pair before it, what the update shows, the gain, and the
  // rank at the end.
  struct Case {
    int league, position;           // stored before the opening
    int shownLeague, shownPosition;  // after the update
    int gain;
    int endPosition;
  };
  // The gain is cut only where the move would pass rank 1. From 6 a gain of 4 ends at 2 and stays
  // whole; from 2 it is cut to 1.
  const Case cases[] = {
      {-1, 1, 0, 50, 4, 46},  // the stored defaults: the first opening enters league 0 at its bottom
      {0, 50, 0, 50, 4, 46},
      {0, 6, 0, 6, 4, 2},
      {0, 3, 0, 3, 2, 1},     // a draw of 4 stops at rank 1
      {0, 2, 0, 2, 1, 1},
      {0, 1, 1, 75, 6, 69},   // promotion to the next league at its bottom rank
      {1, 1, 2, 100, 9, 91},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("league " + std::to_string(c.league) + " rank " + std::to_string(c.position));
    SetStored(c.league, c.position);
    table->UpdateLeaderboard();
    EXPECT_EQ(table->CurrentLeagueDataIndex(), c.shownLeague);
    EXPECT_EQ(StoredLeague(), c.shownLeague) << "a promotion is stored at the update";
    EXPECT_EQ(table->PlayerCurrentPosition(), c.shownPosition);
    EXPECT_EQ(StoredPosition(), c.position) << "the rank is stored only when the animation starts";
    EXPECT_EQ(table->ProgressAmount(), c.gain);
    // The frame works out the end rank from the starting rank and the gain, before anything moves.
    EXPECT_EQ(frame->PlayerNewPosition(), c.endPosition);
    EXPECT_EQ(Header(), FixedLeagues()[static_cast<std::size_t>(c.shownLeague)].LeagueName + " LEAGUE");
    // Built for the three leagues, then stretched to the number of indicators in the template;
    // those beyond the last league stay locked.
    std::vector<State> expected(3, State::Locked);
    for (int i = 0; i < c.shownLeague; ++i) expected[static_cast<std::size_t>(i)] = State::Passed;
    expected[static_cast<std::size_t>(c.shownLeague)] = State::Current;
    expected.resize(table->LeagueIndicatorElements().size(), State::Locked);
    EXPECT_EQ(Indicators(), expected);

    bool done = false;
    table->PlayUpdateAnimation([&] { done = true; });
    EXPECT_EQ(StoredPosition(), c.endPosition) << "kept even if the player leaves mid-animation";
    RunUntil(done, 5);
    EXPECT_TRUE(done);
    // The cases share one table, so the rows are reset before the next one.
    table->Reset();
  }
}

// Covers the draw itself, so it needs a range with more than one value.
TEST_F(LeaderboardTableTest, AGainIsDrawnFromTheWholeRangeBothEndsIncluded) {
  table->SetLeagueData({{"BRONZE", 50, 3, 5}, {"SILVER", 75, 4, 7}});
  std::set<int> gains;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    // A fixed seed for each round makes the draws repeatable, so the set of gains is the same on
    // each run.
    engine::Random::InitState(seed);
    SetStored(0, 50);
    table->UpdateLeaderboard();
    int k = table->ProgressAmount();
    EXPECT_GE(k, 3);
    EXPECT_LE(k, 5);
    gains.insert(k);
    // An empty callback is allowed: the move runs and the rank is stored all the same.
    table->PlayUpdateAnimation(nullptr);
    EXPECT_EQ(StoredPosition(), 50 - k);
    // Without a callback there is no flag to wait for, so a fixed number of frames passes before
    // the next round.
    world.RunFrames(240);
  }
  EXPECT_EQ(gains, (std::set<int>{3, 4, 5}));
  // The move time: 0.5 s for one place, linear to 2.0 s from 20 places on.
  EXPECT_FLOAT_EQ(LeaderboardTableElement::GetMovementTime(0), 0.5f);
  EXPECT_FLOAT_EQ(LeaderboardTableElement::GetMovementTime(1), 0.5f);
  // Four places are three steps above the shortest time, out of the 19 steps between 1 and 20
  // places.
  EXPECT_FLOAT_EQ(LeaderboardTableElement::GetMovementTime(4), 0.5f + 3 * 1.5f / 19);
  EXPECT_FLOAT_EQ(LeaderboardTableElement::GetMovementTime(20), 2.0f);
  EXPECT_FLOAT_EQ(LeaderboardTableElement::GetMovementTime(35), 2.0f);
}

TEST_F(LeaderboardTableTest, TheLastLeagueCompletedAnimatesNoMore) {
  // The gain of 9 is cut to 2, so this opening ends at rank 1 of the last league and still
  // animates.
  SetStored(2, 3);
  EXPECT_EQ(PlayOpening(), 1);
  EXPECT_EQ(StoredPosition(), 1);
  EXPECT_TRUE(table->IsLeaderboardCompleted());
  int raised = 0;
  // Added after the opening that completes the table, so it counts only the openings that follow.
  table->ProgressUpdateCompleted.Add([&] { ++raised; });
  for (int opening = 0; opening < 3; ++opening) {
    table->UpdateLeaderboard();
    // At rank 1 the draw of 9 is cut to 1 - 1 = 0.
    EXPECT_EQ(table->ProgressAmount(), 0);
    EXPECT_EQ(table->CurrentLeagueDataIndex(), 2);
    int calls = 0;
    table->PlayUpdateAnimation([&] { ++calls; });
    EXPECT_EQ(calls, 1) << "the completion runs at once";
    // The callback ran without the frame being asked to move, which is also why the progress event
    // stays silent.
    EXPECT_FALSE(frame->IsReordering());
    world.RunFrames(60);
    EXPECT_EQ(calls, 1);
  }
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(StoredLeague(), 2);
  EXPECT_EQ(StoredPosition(), 1);
  EXPECT_EQ(Indicators(), (std::vector<State>{State::Passed, State::Passed, State::Current, State::Locked,
                                              State::Locked}));
}

// The second opening shows that the table subscribes to the frame again after its handler was
// removed, and only once: two handlers would raise the event twice. The rank goes 50, 46, 42.
TEST_F(LeaderboardTableTest, TheCompletionAndTheProgressEventRunOncePerOpening) {
  int raised = 0;
  table->ProgressUpdateCompleted.Add([&] { ++raised; });
  SetStored(0, 50);
  EXPECT_EQ(PlayOpening(), 1);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(PlayOpening(), 1);
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(StoredPosition(), 42);
}

TEST_F(LeaderboardTableTest, LeagueAndRankSurviveARestart) {
  SetStored(0, 5);
  PlayOpening();  // 5 - 4 = rank 1
  vtx::PlayerStats::SaveDirtyStats();
  Relaunch();
  vtx::PlayerStats::Initialize(vtx::PlayerData::Stats());
  EXPECT_EQ(StoredLeague(), 0);
  EXPECT_EQ(StoredPosition(), 1);
  table->Initialize();  // the stat exists: nothing changes
  // Rank 1 was stored, so this update promotes to league 1 and stores that index, while the stored
  // rank waits for an animation that does not come.
  table->UpdateLeaderboard();
  EXPECT_EQ(StoredLeague(), 1);
  vtx::PlayerStats::SaveDirtyStats();
  Relaunch();  // left before the animation: promoted, rank 1 still stored
  vtx::PlayerStats::Initialize(vtx::PlayerData::Stats());
  EXPECT_EQ(StoredLeague(), 1);
  EXPECT_EQ(StoredPosition(), 1);
  // Read by the stats' string names, so a change to either name would show here.
  EXPECT_EQ(StoredInt("LeaderboardLeagueTypeIndex"), 1);
  EXPECT_EQ(StoredInt("LeaderboardPosition"), 1);
}

TEST_F(LeaderboardTableTest, BadLeagueDataIsReportedOnceAndClamped) {
  // The clamped list is what the table must hold afterwards, and the message is a part of the one
  // error that reports all the faults.
  struct Case {
    const char* what;
    std::vector<LeagueData> leagues;
    std::vector<LeagueData> clamped;
    const char* message;
  };
  const Case cases[] = {
      {"empty list", {}, {{"BRONZE", 50, 3, 5}}, "the league list is empty"},
      {"size below 1", {{"A", 0, 1, 2}, {"B", -4, 1, 1}}, {{"A", 1, 1, 2}, {"B", 1, 1, 1}},
       "league 0 (\"A\") has PlayerCount 0, below 1 (now 1); league 1 (\"B\") has PlayerCount -4"},
      {"range reversed", {{"A", 20, 6, 2}}, {{"A", 20, 2, 2}}, "MINProgressAmount 6 above MAXProgressAmount 2"},
      // Each place gained scrolls a row past: a billion of them never end.
      {"a billion players",
       {{"A", 1'000'000'000, 1'000'000'000, 1'000'000'000}, {"B", 1'000'000'000, 1'000'000'000, 1'000'000'000}},
       {{"A", 100'000, 100'000, 100'000}, {"B", 100'000, 100'000, 100'000}},
       "league 0 (\"A\") has PlayerCount 1000000000, above 100000 (now 100000); league 0 (\"A\") has "
       "MAXProgressAmount 1000000000, above 100000 (now 100000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Created inside the loop, so each case counts only its own errors.
    engine::LogCapture log;
    table->SetLeagueData(c.leagues);
    EXPECT_EQ(log.OfType(engine::LogType::Error).size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.message)) << log.Entries().front().message;
    EXPECT_EQ(table->LeagueDatas(), c.clamped);
    // The game goes on: an opening runs to its end, the promotion's too.
    SetStored(0, 1);
    // With a single league, rank 1 is already the completed table and the callback runs at once.
    // With two, the player enters B: at 100000 players a gain of 100000 is cut to 99999, and the
    // move still takes only the longest time of 2 s.
    EXPECT_EQ(PlayOpening(), 1);
    table->Reset();
    // The bottom rank of the clamped league, so this opening starts from the edge of the list.
    SetStored(0, table->LeagueDatas().front().PlayerCount);
    EXPECT_EQ(PlayOpening(), 1);
    table->Reset();
  }
}

TEST_F(LeaderboardTableTest, BadStoredValuesAreReportedOnceAndClamped) {
  struct Case {
    int league, position;
    int shownLeague, shownPosition;
    const char* message;
  };
  // The first row keeps its rank and changes only the league. In the second, rank 12 rules out the
  // untouched default, so the player enters league 0 without a promotion and keeps rank 12.
  const Case cases[] = {
      {7, 30, 2, 30, "league index 7 is beyond the last league 2"},
      {-1, 12, 0, 12, "league index -1 with rank 12 is before the first league"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SetStored(c.league, c.position);
    // Starts after the values are stored, so only the update's errors are counted.
    engine::LogCapture log;
    table->UpdateLeaderboard();
    EXPECT_EQ(log.OfType(engine::LogType::Error).size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.message));
    EXPECT_EQ(table->CurrentLeagueDataIndex(), c.shownLeague);
    EXPECT_EQ(table->PlayerCurrentPosition(), c.shownPosition);
    EXPECT_EQ(StoredLeague(), c.shownLeague);
    bool done = false;
    table->PlayUpdateAnimation([&] { done = true; });
    RunUntil(done, 5);
    EXPECT_TRUE(done);
    table->Reset();
  }
}

// What a damaged store can hold, past the stat's own bounds (the store clamps
// on load, but the table must not depend on that): a league index below the
// default -1 with rank 1 would promote into a league before the first, and a
// rank at the top of the int range would wrap in the rows below the player.
TEST_F(LeaderboardTableTest, StoredValuesPastTheStatBoundsAreClampedBeforeUse) {
  constexpr int Max = std::numeric_limits<int>::max(), Min = std::numeric_limits<int>::min();
  struct Case {
    int league, position;
    int shownLeague, shownPosition;
    const char* message;  // null: nothing to report
  };
  // League -2 with rank 1 becomes -1 and is then promoted to league 0 at rank 50. The lowest int
  // as a rank becomes 1, which promotes league 1 to league 2 at rank 100. The highest int is kept
  // without a report, as ranks have no upper limit in the check.
  const Case cases[] = {
      {-2, 1, 0, 50, "league index -2 is below -1 (now -1)"},
      {Min, 1, 0, 50, "is below -1 (now -1)"},
      {-2, 12, 0, 12, "league index -2 is below -1"},
      {0, Max, 0, Max, nullptr},
      {1, Min, 2, 100, "rank -2147483648 is below 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.league) + " / " + std::to_string(c.position));
    auto& stats = vtx::PlayerData::Stats();
    // The replacement stats allow the whole int range, so their own bounds do not alter the value
    // before the table reads it.
    stats.Replace(vtx::PlayerData::StatKeys::LeaderboardLeagueTypeIndex,
                  std::make_unique<vtx::IntStat>(Min, Max, c.league));
    stats.Replace(vtx::PlayerData::StatKeys::LeaderboardPosition, std::make_unique<vtx::IntStat>(Min, Max, c.position));
    engine::LogCapture log;
    table->UpdateLeaderboard();
    if (c.message) {
      // One error even for league -2 with rank 12, where two faults are joined in the same
      // message.
      EXPECT_EQ(log.OfType(engine::LogType::Error).size(), 1u);
      EXPECT_TRUE(log.Contains(engine::LogType::Error, c.message));
    } else {
      EXPECT_TRUE(log.OfType(engine::LogType::Error).empty());
    }
    EXPECT_EQ(table->CurrentLeagueDataIndex(), c.shownLeague);
    EXPECT_EQ(table->PlayerCurrentPosition(), c.shownPosition);
    bool done = false;
    table->PlayUpdateAnimation([&] { done = true; });
    // The move time depends on the places gained and not on the rank, so even the highest rank
    // finishes within the 5 s.
    RunUntil(done, 5);
    EXPECT_TRUE(done);
    table->Reset();
  }
}

}  // namespace
}  // namespace game
