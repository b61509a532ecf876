#pragma once
// TapTutorial: the hand pulses where the player should tap; the first
// pointer-down ends it.
#include "engine/core/event.h"
#include "game/tutorial/tutorial_base.h"

namespace game {

class TapTutorial : public TutorialBase {
 public:
  void Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier) override;

  static void Reflect(engine::TypeInfo<TapTutorial>& type);

 protected:
  void OnClosed() override;

 private:
  void OnPointerDown(engine::Vector2 position);

  engine::Vector3 _initialScale = engine::Vector3::One();
  engine::Subscription _pointerDown;
};

}  // namespace game
