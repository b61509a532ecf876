/*
 * Pulses the hand with one endless tween until a pointer-down marks the hint as done. No tween
 * handle is kept, because the base class kills the hand's tweens by target before it calls
 * OnClosed.
 */
#include "game/tutorial/tap_tutorial.h"

#include <utility>

#include "engine/assets/type_info.h"
#include "engine/tween/ease.h"
#include "engine/tween/transform_tweens.h"
#include "game/input/input_controller.h"

namespace game {

void TapTutorial::Reflect(engine::TypeInfo<TapTutorial>& type) {
  type.Base<TutorialBase>();
  type.Field("_initialScale", &TapTutorial::_initialScale);
}

void TapTutorial::Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier) {
  AnimateCommon(std::move(onComplete), text, speedMultiplier);
  if (!HandImage) return;
  HandImage->SetLocalScale(_initialScale);
  // Without an input controller only StopActiveTutorial ends the hint.
  if (HasInputController()) _pointerDown = InputController::PointerDown.Subscribe(this, &TapTutorial::OnPointerDown);
  // The target is taken from the scale just reset, so replays do not shrink further. From scale 1
  // the hand goes to 0.8 and back, 0.6 seconds each way at speed 1.
  engine::TweenScale(HandImage.Get(), HandImage->LocalScale() * 0.8f, 0.6f / speedMultiplier)
      .WithEase(engine::Ease::Linear)
      .WithLoops(-1, engine::LoopKind::Yoyo);
}

void TapTutorial::OnPointerDown(engine::Vector2) {
  _pointerDown.Reset();
  OnFinish();
  if (HandImage) HandImage->SetLocalScale(_initialScale);
}

void TapTutorial::OnClosed() {
  _pointerDown.Reset();
  if (HandImage) HandImage->SetLocalScale(_initialScale);
}

}  // namespace game
