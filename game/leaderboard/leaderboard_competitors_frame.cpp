/*
 * Lays out the rows around the player's rank and plays a gain as one tween sequence.
 * UpdateProgress must come first: it stores the move time and the gain and fills the rows, and
 * ReorderCompetitors and its callbacks read that state later. The sequence scales the player's row
 * up, starts the scrolling, waits for the move time, then scales the row back. While rows scroll,
 * their SentToTop events come back here for a new rank, name and flag.
 */
#include "game/leaderboard/leaderboard_competitors_frame.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/rect_transform.h"
#include "game/economy/saturated_int.h"

namespace game {

void LeaderboardCompetitorsFrame::Reflect(engine::TypeInfo<LeaderboardCompetitorsFrame>& t) {
  t.Field("_database", &LeaderboardCompetitorsFrame::_database);
  t.Field("_selfRectTransform", &LeaderboardCompetitorsFrame::_selfRectTransform);
  t.Field("_competitorElements", &LeaderboardCompetitorsFrame::_competitorElements);
}

void LeaderboardCompetitorsFrame::Awake() {
  // Null entries (a row left out of the scene data) would stop every layout.
  std::erase_if(_competitorElements, [](const auto& e) { return e == nullptr; });
  if (_competitorElements.empty()) engine::Debug::LogError("LeaderboardCompetitorsFrame: no competitor rows.");
  for (auto& element : _competitorElements)
    element->SentToTop.Add(this, &LeaderboardCompetitorsFrame::OnCompetitorElementSentToTop);
}

void LeaderboardCompetitorsFrame::OnDestroy() {
  // The sequence's callbacks capture this, so it must not outlive the frame.
  _sequence.Kill();
  for (auto& element : _competitorElements)
    if (element) element->SentToTop.Remove(this, &LeaderboardCompetitorsFrame::OnCompetitorElementSentToTop);
}

float LeaderboardCompetitorsFrame::MovementAmount() const {
  if (_competitorElements.empty()) return 0;
  // With five rows the factor 5 cancels out and each place is one pitch of 55.5: a gain of 4 gives
  // 4 * 5 * 55.5 / 5 = 222.
  return static_cast<float>(_progressAmount) * 5 * OneUnitMovementAmount /
         static_cast<float>(_competitorElements.size());
}

void LeaderboardCompetitorsFrame::UpdateProgress(int playerCurrentPosition, float movementTime, int progressAmount) {
  _reorderingTime = movementTime;
  _progressAmount = progressAmount;
  SetCompetitors(playerCurrentPosition, progressAmount);
}

void LeaderboardCompetitorsFrame::SetCompetitors(int playerPosition, int progressAmount) {
  if (_competitorElements.empty()) return;
  _playerNewPosition = SaturatedInt(std::int64_t{playerPosition} - progressAmount);
  // The slot follows from the rank after the gain: 3 or worse takes index 2, while 1 or 2 takes
  // index 1, which leaves a single blank row above first place. Rank 50 gaining 4 gives 46 and
  // index 2, so the rows start out as 48 to 52.
  _playerArrayPosition = std::clamp(_playerNewPosition, 2, 3) - 1;
  _playerArrayPosition = std::min(_playerArrayPosition, static_cast<int>(_competitorElements.size()) - 1);
  for (int i = 0; i < static_cast<int>(_competitorElements.size()); ++i) {
    LeaderboardCompetitorElement* element = _competitorElements[static_cast<std::size_t>(i)].Get();
    bool isPlayer = i == _playerArrayPosition;
    if (isPlayer) {
      _playerElement = element;
      element->GetTransform()->SetAsLastSibling();
    }
    element->SetIsPlayer(isPlayer);
    element->SetOuterFrame(_playerNewPosition == 1);
    std::string name = _database ? _database->GetName(isPlayer) : std::string(isPlayer ? "YOU" : "");
    std::shared_ptr<engine::Sprite> flag = _database ? _database->GetFlag(isPlayer) : nullptr;
    // A rank at the top of the int range stops there rather than wrapping.
    element->SetData(std::move(name), SaturatedInt(std::int64_t{playerPosition} + i - _playerArrayPosition),
                     std::move(flag));
  }
}

int LeaderboardCompetitorsFrame::GetCompetitorCycleMarginToPlayer(int j) const {
  int n = static_cast<int>(_competitorElements.size());
  if (n == 0) return 0;
  // d is how many slots row j lies above the player, counted cyclically: with the player at index
  // 2, row 1 gives 1 and row 4 gives -2 + 5 = 3. Whole cycles drop out through the modulus, since
  // N slots down match the N ranks a wrap takes off. The player's own row gives d = 0, and the
  // caller skips it.
  int d = _playerArrayPosition - j;
  if (d < 0) d += n;
  return d <= _progressAmount % n ? 1 : 0;
}

void LeaderboardCompetitorsFrame::ReorderCompetitors(std::function<void()> onSequenceCompleted) {
  _sequence.Kill();
  LeaderboardCompetitorElement* player = _playerElement.Get();
  if (!player) {
    // Nothing was laid out: there is no move to show.
    engine::Debug::LogError("LeaderboardCompetitorsFrame: reordering before the rows were laid out.");
    OrderingCompleted.Raise();
    if (onSequenceCompleted) onSequenceCompleted();
    return;
  }
  engine::Transform* playerTransform = player->GetTransform();
  engine::Ptr<LeaderboardCompetitorElement> playerPtr = player;
  _sequence = engine::MakeSequence();
  _sequence.Append(engine::TweenScale(playerTransform, CompetitorElementScaleAmount, CompetitorElementScaleTime)
                       .WithEase(engine::Ease::Linear)
                       .WhenCompleted([this] { StartCompetitorMoves(); }));
  _sequence.AddInterval(_reorderingTime);
  _sequence.Append(engine::TweenScale(playerTransform, 1.0f, CompetitorElementScaleTime)
                       .WithEase(engine::Ease::Linear)
                       .WhenCompleted([this, playerPtr] {
                         // playerPtr holds the row that began the move, since a new layout may
                         // have changed _playerElement by now. It is tested after the listeners
                         // have run.
                         OrderingCompleted.Raise();
                         if (playerPtr) playerPtr->SetElementMask(true);
                       }));
  _sequence.ForTarget(static_cast<const engine::Object*>(this));
  _sequence.WhenCompleted([cb = std::move(onSequenceCompleted)] {
    if (cb) cb();
  });
}

void LeaderboardCompetitorsFrame::StartCompetitorMoves() {
  if (_playerElement) _playerElement->UpdatePosition(_playerNewPosition, _reorderingTime);
  float amount = MovementAmount();
  for (int j = 0; j < static_cast<int>(_competitorElements.size()); ++j) {
    LeaderboardCompetitorElement* element = _competitorElements[static_cast<std::size_t>(j)].Get();
    if (!element || element == _playerElement.Get()) continue;
    int margin = GetCompetitorCycleMarginToPlayer(j);
    // The extra rank goes with one extra pitch of travel. For a gain of 1, row #49 just above
    // player #50 becomes #50 and moves 55.5 + 55.5 = 111, landing below the player.
    element->UpdatePosition(SaturatedInt(std::int64_t{element->Position()} + margin), 0);
    element->StartMoving(amount + static_cast<float>(margin) * OneUnitMovementAmount, _reorderingTime,
                         -BottomToTopTransferringGap, BottomToTopTransferringGap);
  }
}

void LeaderboardCompetitorsFrame::OnCompetitorElementSentToTop(LeaderboardCompetitorElement* element) {
  int n = static_cast<int>(_competitorElements.size());
  std::string name = _database ? _database->GetName(element->IsPlayer()) : std::string();
  std::shared_ptr<engine::Sprite> flag = _database ? _database->GetFlag(element->IsPlayer()) : nullptr;
  // In a table of five, rank 52 returns as 47. A result below 1 is passed on unchanged, and
  // SetData blanks the row.
  element->SetData(std::move(name), element->Position() - n, std::move(flag));
}

void LeaderboardCompetitorsFrame::Reset() {
  // Killed first, or its scale-up callback could set the rows scrolling again after they were put
  // back. A dropped sequence can leave the player's row enlarged, so the scale is restored below.
  _sequence.Kill();
  for (auto& element : _competitorElements) {
    if (!element) continue;
    element->Reset();
    element->GetTransform()->SetLocalScale({1, 1, 1});
  }
}

}  // namespace game
