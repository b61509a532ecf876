/*
 * Loops a press made of scale tweens on the hand and an optional marker. A pointer-down marks the
 * hint as done; the base class's wait then leads to OnClosed, which puts both back to
 * _initialScale.
 */
#include "game/tutorial/hold_tutorial.h"

#include <utility>

#include "engine/assets/type_info.h"
#include "engine/tween/ease.h"
#include "engine/tween/transform_tweens.h"
#include "game/input/input_controller.h"

namespace game {

void HoldTutorial::Reflect(engine::TypeInfo<HoldTutorial>& type) {
  type.Base<TutorialBase>();
  type.Field("holdPoint", &HoldTutorial::holdPoint);
  type.Field("_initialScale", &HoldTutorial::_initialScale);
}

void HoldTutorial::Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier) {
  AnimateCommon(std::move(onComplete), text, speedMultiplier);
  if (!HandImage) return;
  HandImage->SetLocalScale(_initialScale);
  if (HasInputController()) _pointerDown = InputController::PointerDown.Subscribe(this, &HoldTutorial::OnPointerDown);
  // speedMultiplier must be above zero. It shortens the tweens but not the pause: with a marker,
  // one loop takes 0.9 + 0.9 + 0.5 + 0.6 = 2.9 seconds at speed 1 and 1.7 at speed 2.
  float t1 = 0.9f / speedMultiplier, t2 = 0.6f / speedMultiplier;
  constexpr auto linear = engine::Ease::Linear;
  _sequence = engine::MakeSequence();
  _sequence.Append(engine::TweenScale(HandImage.Get(), _initialScale * 0.9f, t1).WithEase(linear));
  if (holdPoint) _sequence.Append(engine::TweenScale(holdPoint.Get(), _initialScale * 1.5f, t1).WithEase(linear));
  _sequence.AddInterval(0.5f);
  _sequence.Append(engine::TweenScale(HandImage.Get(), _initialScale, t2).WithEase(linear));
  // Joined rather than appended, so the marker shrinks while the hand lifts.
  if (holdPoint) _sequence.Join(engine::TweenScale(holdPoint.Get(), _initialScale, t2).WithEase(linear));
  // The sequence belongs to the hand, so closing the view stops it with the
  // hand's own tweens.
  _sequence.ForTarget(HandImage.Get()).WithLoops(-1, engine::LoopKind::Restart);
}

void HoldTutorial::OnPointerDown(engine::Vector2) {
  _pointerDown.Reset();
  OnFinish();
  if (HandImage) HandImage->SetLocalScale(_initialScale);
}

void HoldTutorial::OnClosed() {
  _pointerDown.Reset();
  // Killed before the scales are reset, since a running step would overwrite them.
  _sequence.Kill();
  if (HandImage) HandImage->SetLocalScale(_initialScale);
  if (holdPoint) holdPoint->SetLocalScale(_initialScale);
}

}  // namespace game
