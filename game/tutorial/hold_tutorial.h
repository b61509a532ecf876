#pragma once
// HoldTutorial: the hand presses down and a marker under it swells, again and
// again; the first pointer-down ends it.
#include "engine/core/event.h"
#include "engine/tween/tween.h"
#include "game/tutorial/tutorial_base.h"

namespace game {

class HoldTutorial : public TutorialBase {
 public:
  engine::Ptr<engine::RectTransform> holdPoint;

  void Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier) override;

  static void Reflect(engine::TypeInfo<HoldTutorial>& type);

 protected:
  void OnClosed() override;

 private:
  void OnPointerDown(engine::Vector2 position);

  engine::Vector3 _initialScale = engine::Vector3::One();
  engine::Subscription _pointerDown;
  engine::TweenHandle _sequence;
};

}  // namespace game
