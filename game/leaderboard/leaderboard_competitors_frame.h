#pragma once
// LeaderboardCompetitorsFrame: the masked frame of the league table's rows.
// When the player gains k places, the player's row stays in its slot, grows
// a little and counts its rank down while every other row scrolls down past
// it; a row that leaves the bottom re-enters at the top as the competitor N
// places better (N rows), with a fresh name and flag.
//
// The constants assume five rows of 47 units with gaps of 8.5, centred on the
// frame.
#include <functional>
#include <vector>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/tween/tween.h"
#include "game/leaderboard/leaderboard_competitor_element.h"
#include "game/leaderboard/leaderboard_database.h"

namespace engine {
class RectTransform;
}

namespace game {

class LeaderboardCompetitorsFrame : public engine::Behaviour {
 public:
  static constexpr float CompetitorElementScaleAmount = 1.1f;
  static constexpr float CompetitorElementScaleTime = 0.5f;
  static constexpr float CompetitorElementHeight = 47.0f;
  static constexpr float GapBetweenCompetitorElements = 8.5f;
  static constexpr float OneUnitMovementAmount = 55.5f;
  static constexpr float BottomToTopTransferringGap = 138.75f;
  static constexpr float CompetitorElementCountAboveTheFirstPosition = 1.0f;

  engine::OwnedEvent<LeaderboardCompetitorsFrame> OrderingCompleted;

  // Lays the rows out for a player at `playerCurrentPosition` about to gain
  // `progressAmount` places in `movementTime` seconds.
  void UpdateProgress(int playerCurrentPosition, float movementTime, int progressAmount);
  // Plays the move; `onSequenceCompleted` runs once at its end.
  void ReorderCompetitors(std::function<void()> onSequenceCompleted);
  // Every row back to its slot, the move (if any) dropped.
  void Reset();

  // Rows from j down to the player's row, counted cyclically, compared with
  // the gain: 1 when row j passes the player's slot and must jump over it.
  int GetCompetitorCycleMarginToPlayer(int j) const;
  // How far every row scrolls: five row pitches per N rows and place.
  float MovementAmount() const;

  const std::vector<engine::Ptr<LeaderboardCompetitorElement>>& CompetitorElements() const {
    return _competitorElements;
  }
  LeaderboardCompetitorElement* PlayerElement() const { return _playerElement.Get(); }
  int PlayerNewPosition() const { return _playerNewPosition; }
  int PlayerArrayPosition() const { return _playerArrayPosition; }
  float ReorderingTime() const { return _reorderingTime; }
  int ProgressAmount() const { return _progressAmount; }
  bool IsReordering() const { return _sequence.IsActive(); }

  void Awake() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeInfo<LeaderboardCompetitorsFrame>& t);

 private:
  void SetCompetitors(int playerPosition, int progressAmount);
  void StartCompetitorMoves();
  void OnCompetitorElementSentToTop(LeaderboardCompetitorElement* element);

  engine::Ptr<LeaderboardDatabase> _database;
  engine::Ptr<engine::RectTransform> _selfRectTransform;
  std::vector<engine::Ptr<LeaderboardCompetitorElement>> _competitorElements;
  engine::Ptr<LeaderboardCompetitorElement> _playerElement;
  float _reorderingTime = 0;
  int _progressAmount = 0;
  int _playerNewPosition = 0;
  int _playerArrayPosition = 0;
  engine::TweenHandle _sequence;
};

}  // namespace game
