#include "game/leaderboard/leaderboard_competitor_element.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace game {

void LeaderboardCompetitorElement::Reflect(engine::TypeInfo<LeaderboardCompetitorElement>& t) {
  t.Field("_playerNameText", &LeaderboardCompetitorElement::_playerNameText);
  t.Field("_playerPositionText", &LeaderboardCompetitorElement::_playerPositionText);
  t.Field("_background", &LeaderboardCompetitorElement::_background);
  t.Field("_outerFrame", &LeaderboardCompetitorElement::_outerFrame);
  t.Field("_countryFlag", &LeaderboardCompetitorElement::_countryFlag);
  t.Field("_selfRectTransform", &LeaderboardCompetitorElement::_selfRectTransform);
  t.Field("_outerFrameForFirstPosition", &LeaderboardCompetitorElement::_outerFrameForFirstPosition);
  t.Field("_outerFrameForNonFirstPosition", &LeaderboardCompetitorElement::_outerFrameForNonFirstPosition);
}

void LeaderboardCompetitorElement::Awake() {
  _selfRectTransform = engine::RectTransform::Ensure(GetGameObject());
  _initialAnchorPosition = _selfRectTransform->AnchoredPosition();
}

void LeaderboardCompetitorElement::OnDestroy() {
  _positionTween.Kill();
  SentToTop.Clear();
}

void LeaderboardCompetitorElement::Update() {
  if (!_isMoving) return;
  if (_targetedMoveTime > _totalMoveTime) {
    _totalMoveTime += engine::Time::DeltaTime();
    Step(engine::Time::DeltaTime());
  } else {
    _isMoving = false;
    _totalMoveTime = 0;
    SetElementMask(true);
  }
}

void LeaderboardCompetitorElement::Step(float deltaTime) {
  // The last step stops at the target time, so the row travels exactly its
  // amount whatever the frame times were.
  float overshoot = _totalMoveTime - _targetedMoveTime;
  if (overshoot > 0) deltaTime -= overshoot;
  float y = _selfRectTransform->AnchoredPosition().y - deltaTime * _moveSpeed;
  float span = _upperBoundYAxisPosition - _lowerBoundYAxisPosition;
  bool wrapped = false;
  // One long frame may carry a row past the bottom more than once. Far below
  // the bottom a float no longer changes by one span, so the wraps of a step
  // are counted out: past the limit the row is put back into the frame at
  // once, where the remaining travel would have left it.
  int wraps = 0;
  while (span > 0 && y <= _lowerBoundYAxisPosition && wraps < MaxWrapsPerStep) {
    y = _upperBoundYAxisPosition - (_lowerBoundYAxisPosition - y);
    wrapped = true;
    ++wraps;
    _selfRectTransform->SetAnchoredPosition({0, y});
    SentToTop.Raise(this);
  }
  if (span > 0 && !(y > _lowerBoundYAxisPosition)) {
    const double below = static_cast<double>(_lowerBoundYAxisPosition) - y;
    y = std::isfinite(below) ? _upperBoundYAxisPosition - static_cast<float>(std::fmod(below, span))
                             : _upperBoundYAxisPosition;
    wrapped = false;
  }
  if (!wrapped) _selfRectTransform->SetAnchoredPosition({0, y});
}

void LeaderboardCompetitorElement::StartMoving(float moveAmount, float duration, float lowerBoundYAxisPosition,
                                               float upperBoundYAxisPosition) {
  _lowerBoundYAxisPosition = lowerBoundYAxisPosition;
  _upperBoundYAxisPosition = upperBoundYAxisPosition;
  _targetedMoveTime = duration;
  _totalMoveTime = 0;
  if (duration <= 0) {
    // Nothing to spread the move over: it happens in the next frame's step.
    _targetedMoveTime = 1e-6f;
  }
  _moveSpeed = moveAmount / _targetedMoveTime;
  _isMoving = true;
}

void LeaderboardCompetitorElement::UpdatePosition(int newPosition, float duration) {
  _positionTween.Kill();
  if (!_isPlayer) {
    WritePosition(newPosition);
    return;
  }
  _positionTween = engine::TweenValue<int>([this] { return _position; }, [this](int v) { WritePosition(v); },
                                           newPosition, duration)
                       .WithEase(engine::Ease::Linear)
                       .ForTarget(static_cast<const engine::Object*>(this));
}

void LeaderboardCompetitorElement::WritePosition(int position) {
  _position = position;
  SetShown(position >= 1);
  if (_playerPositionText) _playerPositionText->SetText("#" + std::to_string(position));
}

void LeaderboardCompetitorElement::SetData(std::string competitorName, int competitorPosition,
                                           std::shared_ptr<engine::Sprite> competitorFlag) {
  if (_playerNameText) _playerNameText->SetText(std::move(competitorName));
  if (_countryFlag) _countryFlag->SetSprite(std::move(competitorFlag));
  WritePosition(competitorPosition);
}

void LeaderboardCompetitorElement::SetShown(bool shown) {
  // Rank 0 or less lies above first place: such a row stands in the frame
  // only as a blank, moving slot.
  for (engine::Graphic* g : {static_cast<engine::Graphic*>(_background.Get()),
                             static_cast<engine::Graphic*>(_countryFlag.Get()),
                             static_cast<engine::Graphic*>(_playerNameText.Get()),
                             static_cast<engine::Graphic*>(_playerPositionText.Get())})
    if (g) g->SetEnabled(shown);
  if (!shown && _outerFrame) _outerFrame->SetEnabled(false);
  if (shown && _outerFrame) _outerFrame->SetEnabled(_isPlayer);
}

void LeaderboardCompetitorElement::SetOuterFrame(bool isFirstPosition) {
  if (!_outerFrame) return;
  if (!_isPlayer) {
    _outerFrame->SetEnabled(false);
    return;
  }
  _outerFrame->SetEnabled(true);
  _outerFrame->SetSprite(isFirstPosition ? _outerFrameForFirstPosition : _outerFrameForNonFirstPosition);
}

void LeaderboardCompetitorElement::SetElementMask(bool isOpen) {
  if (_background) _background->SetMaskable(isOpen);
  if (_outerFrame) _outerFrame->SetMaskable(isOpen);
}

void LeaderboardCompetitorElement::SetIsPlayer(bool isPlayer) {
  SetElementMask(!isPlayer);
  _isPlayer = isPlayer;
}

void LeaderboardCompetitorElement::Reset() {
  _positionTween.Kill();
  _isMoving = false;
  _totalMoveTime = 0;
  if (_selfRectTransform) _selfRectTransform->SetAnchoredPosition(_initialAnchorPosition);
}

}  // namespace game
