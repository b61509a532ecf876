/*
 * Keeps the player's league and rank in a simulated league table and moves the player up at each
 * opening. UpdateLeaderboard first repairs the stored numbers, then promotes if due, draws the
 * gain and lays out the competitors frame; PlayUpdateAnimation then applies that gain, stores the
 * new rank and starts the move. The two calls share the current rank and the drawn gain, so they
 * belong together in that order. The league list goes through CheckLeagues whenever it is set, and
 * the rest of the code relies on it having at least one entry.
 */
#include "game/leaderboard/leaderboard_table_element.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/ui/text.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"

namespace game {

namespace {

using Keys = vtx::PlayerData::StatKeys;

// The stand-in for an empty league list, so the panel still has a table.
LeagueData FallbackLeague() { return {"BRONZE", 50, 3, 5}; }

// The largest league, and the most places one level gains, that the table
// simulates. Every place gained is a row that scrolls past on the game-over
// panel, so a gain of a billion would keep the panel busy for good; the
// shipped leagues hold a few hundred.
constexpr int MaxPlayerCount = 100'000;

}  // namespace

// The current rank, gain and league are not registered here; UpdateLeaderboard sets them on each
// call.
void LeaderboardTableElement::Reflect(engine::TypeInfo<LeaderboardTableElement>& t) {
  t.Field("_competitorsFrame", &LeaderboardTableElement::_competitorsFrame);
  t.Field("_leagueIndicatorElements", &LeaderboardTableElement::_leagueIndicatorElements);
  t.Field("_leagueIndicatorText", &LeaderboardTableElement::_leagueIndicatorText);
  t.Field("_leagueData", &LeaderboardTableElement::_leagueData);
}

// A list that did not come through SetLeagueData gets the same check here, so later code can call
// front() and index the list without testing for an empty one.
void LeaderboardTableElement::Awake() { CheckLeagues(); }

// The handler is bound to this object, so it has to leave the frame's event before the object
// goes.
void LeaderboardTableElement::OnDestroy() {
  if (_subscribed && _competitorsFrame)
    _competitorsFrame->OrderingCompleted.Remove(this, &LeaderboardTableElement::OnOrderingCompleted);
  _subscribed = false;
}

// The copy in _currentLeagueData stays as it was until the next UpdateLeaderboard, which also
// pulls a stored index beyond the new list back to its last league.
void LeaderboardTableElement::SetLeagueData(std::vector<LeagueData> leagues) {
  _leagueData = std::move(leagues);
  CheckLeagues();
}

void LeaderboardTableElement::CheckLeagues() {
  // Every fault of the configured list in one message; the values are put
  // into range so the table still works.
  std::string faults;
  // The empty case comes first so that the loop below also checks the league that stands in.
  if (_leagueData.empty()) {
    faults += " the league list is empty (one " + FallbackLeague().LeagueName + " league stands in);";
    _leagueData.push_back(FallbackLeague());
  }
  for (std::size_t i = 0; i < _leagueData.size(); ++i) {
    LeagueData& league = _leagueData[i];
    std::string at = " league " + std::to_string(i) + " (\"" + league.LeagueName + "\")";
    if (league.PlayerCount < 1) {
      faults += at + " has PlayerCount " + std::to_string(league.PlayerCount) + ", below 1 (now 1);";
      league.PlayerCount = 1;
    }
    if (league.PlayerCount > MaxPlayerCount) {
      faults += at + " has PlayerCount " + std::to_string(league.PlayerCount) + ", above " +
                std::to_string(MaxPlayerCount) + " (now " + std::to_string(MaxPlayerCount) + ");";
      league.PlayerCount = MaxPlayerCount;
    }
    if (league.MINProgressAmount < 0) {
      faults += at + " has MINProgressAmount " + std::to_string(league.MINProgressAmount) + ", below 0 (now 0);";
      league.MINProgressAmount = 0;
    }
    if (league.MAXProgressAmount > MaxPlayerCount) {
      faults += at + " has MAXProgressAmount " + std::to_string(league.MAXProgressAmount) + ", above " +
                std::to_string(MaxPlayerCount) + " (now " + std::to_string(MaxPlayerCount) + ");";
      league.MAXProgressAmount = MaxPlayerCount;
    }
    // This runs after the single limits, so it compares values already cut. A range of 1000000000
    // to 1000000000 first gets the maximum 100000, and only then is the minimum found above it and
    // lowered to 100000 too.
    if (league.MINProgressAmount > league.MAXProgressAmount) {
      faults += at + " has MINProgressAmount " + std::to_string(league.MINProgressAmount) +
                " above MAXProgressAmount " + std::to_string(league.MAXProgressAmount) + " (now both " +
                std::to_string(league.MAXProgressAmount) + ");";
      league.MINProgressAmount = league.MAXProgressAmount;
    }
  }
  if (!faults.empty()) {
    // Each fault ends in a semicolon; this drops the last one.
    faults.pop_back();
    engine::Debug::LogError("LeaderboardTableElement: bad league data:" + faults);
  }
}

// Repairs the stored pair step by step, each step seeing the result of the one before. League -2
// with rank 12 first becomes -1, then league 0 because the rank is not 1. Afterwards the index is
// a real league, or -1 with rank 1. A rank above the league's PlayerCount is left as it is.
void LeaderboardTableElement::CheckStoredValues() {
  auto& data = vtx::PlayerData::Instance();
  // The size is cast to int because an index of -1 compared with an unsigned size would count as
  // huge.
  int last = static_cast<int>(_leagueData.size()) - 1;
  int index = data.LeaderboardLeagueIndex();
  int position = data.LeaderboardPosition();
  std::string faults;
  // -1 is the stored default before the first league: the promotion at rank 1
  // takes the player into league 0.
  if (index > last) {
    faults += " league index " + std::to_string(index) + " is beyond the last league " + std::to_string(last) +
              " (now " + std::to_string(last) + ");";
    index = last;
  }
  if (index < -1) {
    // Below the stored default there is no league: the promotion at rank 1
    // would read before the first one.
    faults += " league index " + std::to_string(index) + " is below -1 (now -1);";
    index = -1;
  }
  if (position < 1) {
    faults += " rank " + std::to_string(position) + " is below 1 (now 1);";
    position = 1;
  }
  if (index < 0 && position != 1) {
    faults += " league index " + std::to_string(index) + " with rank " + std::to_string(position) +
              " is before the first league (now league 0);";
    index = 0;
  }
  // Good values return here, so the store is written only when something was changed.
  if (faults.empty()) return;
  faults.pop_back();
  engine::Debug::LogError("LeaderboardTableElement: bad stored league values:" + faults);
  data.SetLeaderboardLeagueIndex(index);
  data.SetLeaderboardPosition(position);
}

// An existing league stat makes this a no-op, so saved progress is not overwritten.
void LeaderboardTableElement::Initialize() {
  if (vtx::PlayerStats::HasStat(Keys::LeaderboardLeagueTypeIndex)) return;
  auto& data = vtx::PlayerData::Instance();
  data.SetLeaderboardLeagueIndex(0);
  data.SetLeaderboardPosition(_leagueData.front().PlayerCount);
}

bool LeaderboardTableElement::IsLeaderboardCompleted() const {
  return vtx::PlayerData::Instance().LeaderboardLeagueIndex() == static_cast<int>(_leagueData.size()) - 1 &&
         _playerCurrentPosition == 1;
}

// Zero places count as one. Four places give 0.5 + 3 * 1.5 / 19, about 0.74 s.
float LeaderboardTableElement::GetMovementTime(int progressAmount) {
  int places = std::clamp(progressAmount, 1, 20);
  return PlayerElementMoveMinTime +
         static_cast<float>(places - 1) * (PlayerElementMoveMaxTime - PlayerElementMoveMinTime) / 19.0f;
}

void LeaderboardTableElement::UpdateLeaderboard() {
  CheckStoredValues();
  auto& data = vtx::PlayerData::Instance();
  // IsLeaderboardCompleted reads this member but takes the league from the store, so the member
  // must be set before the test below.
  _playerCurrentPosition = data.LeaderboardPosition();
  _currentLeagueDataIndex = data.LeaderboardLeagueIndex();

  // A stored -1 always has rank 1 by now and is never the last league, so it becomes 0 here before
  // the list is indexed. The new league is stored at once, the new rank only by
  // PlayUpdateAnimation.
  if (_playerCurrentPosition == 1 && !IsLeaderboardCompleted()) {
    data.SetLeaderboardLeagueIndex(data.LeaderboardLeagueIndex() + 1);
    _currentLeagueDataIndex = data.LeaderboardLeagueIndex();
    _playerCurrentPosition = _leagueData[static_cast<std::size_t>(_currentLeagueDataIndex)].PlayerCount;
  }

  _currentLeagueData = _leagueData[static_cast<std::size_t>(_currentLeagueDataIndex)];
  SetLeague();

  // Range leaves out its upper end for integers, hence the + 1: a range of 3 to 5 can draw 5.
  int k = engine::Random::Range(_currentLeagueData.MINProgressAmount, _currentLeagueData.MAXProgressAmount + 1);
  // Stops the move at rank 1: from rank 3 a draw of 4 becomes 2. In the completed table, at rank
  // 1, the gain becomes 0.
  if (_playerCurrentPosition - k < 2) k = _playerCurrentPosition - 1;
  _progressAmount = k;

  if (_competitorsFrame)
    _competitorsFrame->UpdateProgress(_playerCurrentPosition, GetMovementTime(_progressAmount), _progressAmount);
}

// Call once per UpdateLeaderboard, since each call subtracts the drawn gain again. The completed
// test comes before the subtraction, so the opening that reaches first place of the last league
// still animates.
void LeaderboardTableElement::PlayUpdateAnimation(std::function<void()> onUpdateAnimationComplete) {
  if (IsLeaderboardCompleted() || !_competitorsFrame) {
    if (onUpdateAnimationComplete) onUpdateAnimationComplete();
    return;
  }
  _playerCurrentPosition -= _progressAmount;
  // Stored before the move starts, so leaving halfway through keeps the gain.
  vtx::PlayerData::Instance().SetLeaderboardPosition(_playerCurrentPosition);
  // The flag keeps a second handler off the event when an earlier move has not completed.
  if (!_subscribed) {
    _competitorsFrame->OrderingCompleted.Add(this, &LeaderboardTableElement::OnOrderingCompleted);
    _subscribed = true;
  }
  _competitorsFrame->ReorderCompetitors(std::move(onUpdateAnimationComplete));
}

void LeaderboardTableElement::OnOrderingCompleted() {
  if (_competitorsFrame) _competitorsFrame->OrderingCompleted.Remove(this, &LeaderboardTableElement::OnOrderingCompleted);
  // Cleared before the event is raised, so a listener that starts another move gets a new
  // subscription.
  _subscribed = false;
  ProgressUpdateCompleted.Raise();
}

// Reads the current league and its index, so UpdateLeaderboard sets both before calling it.
void LeaderboardTableElement::SetLeague() {
  // The header does not depend on the scene having an indicator per league.
  if (_leagueIndicatorText) _leagueIndicatorText->SetText(_currentLeagueData.LeagueName + " LEAGUE");
  for (std::size_t i = 0; i < _leagueIndicatorElements.size(); ++i) {
    LeaderboardLeagueIndicatorElement* indicator = _leagueIndicatorElements[i].Get();
    // An empty entry is skipped but keeps its place, so the position in the list remains the
    // league index.
    if (!indicator) continue;
    int index = static_cast<int>(i);
    if (index < _currentLeagueDataIndex) {
      indicator->SetState(LeagueIndicatorState::Passed);
    } else if (index == _currentLeagueDataIndex) {
      indicator->SetState(LeagueIndicatorState::Current);
    } else {
      indicator->SetState(LeagueIndicatorState::Locked);
    }
  }
}

// Only the rows are reset; the league, rank and drawn gain stay.
void LeaderboardTableElement::Reset() {
  if (_competitorsFrame) _competitorsFrame->Reset();
}

}  // namespace game
