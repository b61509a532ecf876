#pragma once
// TutorialBase: one hand-pointer hint view. Animate shows it and waits until
// the player has done the action (IsClicked); the view then hides itself,
// stops the hand's tweens and reports completion.
#include <functional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {
template <class T>
class TypeInfo;
}

namespace game {

class TutorialBase : public engine::Behaviour {
 public:
  engine::Ptr<engine::RectTransform> HandImage;
  engine::Ptr<engine::Text> Text;
  float SpeedMultiplier = 1;
  bool IsClicked = false;

  virtual void Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier);
  // The view closes within a frame.
  virtual void OnFinish() { IsClicked = true; }

  static void Reflect(engine::TypeInfo<TutorialBase>& type);

 protected:
  // The part every hint shares; the subclasses start their hand's motion
  // around it.
  void AnimateCommon(std::function<void()> onComplete, const std::string& text, float speedMultiplier);
  // Looked up quietly: a scene without one is allowed.
  static bool HasInputController();
  // Called as the view closes, before its completion: put the hand back.
  virtual void OnClosed() {}
};

}  // namespace game
