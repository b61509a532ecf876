#pragma once
// LeaderboardCompetitorElement: one row of the league table (rank, flag,
// name). The player's row counts its rank through a tween; the other rows
// scroll down by a set amount over a set time and, when they leave the bottom
// of the frame, re-enter at the top (SentToTop) for the frame to give them a
// new competitor.
#include <memory>
#include <string>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/render/texture.h"
#include "engine/tween/tween.h"

namespace engine {
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace game {

class LeaderboardCompetitorElement : public engine::Behaviour {
 public:
  // Raised when the row wraps from the bottom to the top.
  engine::OwnedEvent<LeaderboardCompetitorElement, LeaderboardCompetitorElement*> SentToTop;

  // The rank the row stands for.
  int Position() const { return _position; }
  bool IsPlayer() const { return _isPlayer; }
  bool IsMoving() const { return _isMoving; }

  // The player's row counts from its rank to `newPosition` over `duration`
  // (linear); any other row shows the new rank at once.
  void UpdatePosition(int newPosition, float duration);
  void SetIsPlayer(bool isPlayer);
  // The background and the outer frame are clipped by the frame's mask when
  // open; the player's row is drawn whole above the others while it moves.
  void SetElementMask(bool isOpen);
  // A rank below 1 has no competitor: the row stays blank until it gets a
  // real rank again (it still moves, so the slots keep their order).
  void SetData(std::string competitorName, int competitorPosition, std::shared_ptr<engine::Sprite> competitorFlag);
  void SetOuterFrame(bool isFirstPosition);
  // Back to the anchored position the row had when it woke, still.
  void Reset();
  // Scrolls down by `moveAmount` over `duration` seconds of scaled time,
  // wrapping from `lowerBoundYAxisPosition` to `upperBoundYAxisPosition`.
  void StartMoving(float moveAmount, float duration, float lowerBoundYAxisPosition, float upperBoundYAxisPosition);

  engine::RectTransform* SelfRectTransform() const { return _selfRectTransform.Get(); }
  engine::Text* NameText() const { return _playerNameText.Get(); }
  engine::Text* PositionText() const { return _playerPositionText.Get(); }
  engine::Image* OuterFrame() const { return _outerFrame.Get(); }
  engine::Image* Background() const { return _background.Get(); }
  engine::Image* CountryFlag() const { return _countryFlag.Get(); }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeInfo<LeaderboardCompetitorElement>& t);

 private:
  // Wraps one step may make before the rest of its travel is folded into the
  // frame: a frame of 1/60 s makes a few at most.
  static constexpr int MaxWrapsPerStep = 1000;

  void Step(float deltaTime);
  void WritePosition(int position);
  void SetShown(bool shown);

  engine::Ptr<engine::Text> _playerNameText;
  engine::Ptr<engine::Text> _playerPositionText;
  engine::Ptr<engine::Image> _background;
  engine::Ptr<engine::Image> _outerFrame;
  engine::Ptr<engine::Image> _countryFlag;
  engine::Ptr<engine::RectTransform> _selfRectTransform;
  std::shared_ptr<engine::Sprite> _outerFrameForFirstPosition;
  std::shared_ptr<engine::Sprite> _outerFrameForNonFirstPosition;
  engine::Vector2 _initialAnchorPosition{0, 0};
  bool _isMoving = false;
  float _lowerBoundYAxisPosition = 0;
  float _upperBoundYAxisPosition = 0;
  float _moveSpeed = 0;
  float _targetedMoveTime = 0;
  float _totalMoveTime = 0;
  int _position = 0;
  bool _isPlayer = false;
  engine::TweenHandle _positionTween;
};

}  // namespace game
