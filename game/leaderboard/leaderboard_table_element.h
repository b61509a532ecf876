#pragma once
// LeaderboardTableElement: the simulated league table of the game-over
// panel. The player's league and rank are two persisted numbers (the stats
// "LeaderboardLeagueTypeIndex" and "LeaderboardPosition"); each opening moves
// the player up by a random number of places from the league's range, and
// reaching first place promotes the player, at the next opening, to the next
// league at its bottom rank. Once first place of the last league is reached
// the table stays there.
//
// The panel calls Initialize on its first opening, UpdateLeaderboard on every
// opening, PlayUpdateAnimation once its top area has dropped, and (through
// the frame) Reset on close.
#include <functional>
#include <vector>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "game/leaderboard/leaderboard_competitors_frame.h"
#include "game/leaderboard/leaderboard_league_indicator_element.h"
#include "game/leaderboard/league_data.h"

namespace engine {
class Text;
}

namespace game {

class LeaderboardTableElement : public engine::Behaviour {
 public:
  static constexpr float PlayerElementMoveMinTime = 0.5f;
  static constexpr float PlayerElementMoveMaxTime = 2.0f;

  engine::OwnedEvent<LeaderboardTableElement> ProgressUpdateCompleted;

  // First use: a store without the league stat starts in league 0 at its
  // bottom rank.
  void Initialize();
  // Promotion, the header, the draw of this opening's gain and the rows'
  // layout.
  void UpdateLeaderboard();
  // Persists the new rank and plays the rows' move; `onUpdateAnimationComplete`
  // runs once at its end, or at once when the table is completed.
  void PlayUpdateAnimation(std::function<void()> onUpdateAnimationComplete);
  void Reset();

  // The last league's first place.
  bool IsLeaderboardCompleted() const;
  // 0.5 s for one place, growing linearly to 2.0 s for 20 places or more.
  static float GetMovementTime(int progressAmount);

  const std::vector<LeagueData>& LeagueDatas() const { return _leagueData; }
  // Replaces the configured leagues (checked and clamped as at start).
  void SetLeagueData(std::vector<LeagueData> leagues);
  const LeagueData& CurrentLeagueData() const { return _currentLeagueData; }
  int CurrentLeagueDataIndex() const { return _currentLeagueDataIndex; }
  int PlayerCurrentPosition() const { return _playerCurrentPosition; }
  int ProgressAmount() const { return _progressAmount; }
  LeaderboardCompetitorsFrame* CompetitorsFrame() const { return _competitorsFrame.Get(); }
  const std::vector<engine::Ptr<LeaderboardLeagueIndicatorElement>>& LeagueIndicatorElements() const {
    return _leagueIndicatorElements;
  }

  void Awake() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeInfo<LeaderboardTableElement>& t);

 private:
  void CheckLeagues();
  void CheckStoredValues();
  void SetLeague();
  void OnOrderingCompleted();

  engine::Ptr<LeaderboardCompetitorsFrame> _competitorsFrame;
  std::vector<engine::Ptr<LeaderboardLeagueIndicatorElement>> _leagueIndicatorElements;
  engine::Ptr<engine::Text> _leagueIndicatorText;
  std::vector<LeagueData> _leagueData;
  int _playerCurrentPosition = 1;
  int _progressAmount = 0;
  int _currentLeagueDataIndex = 0;
  LeagueData _currentLeagueData;
  bool _subscribed = false;
};

}  // namespace game
