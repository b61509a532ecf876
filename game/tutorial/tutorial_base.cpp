#include "game/tutorial/tutorial_base.h"

#include <utility>

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/tween/tween.h"
#include "engine/core/world.h"
#include "framework/runtime/coroutine_controller.h"
#include "game/input/input_controller.h"

namespace game {

void TutorialBase::Reflect(engine::TypeInfo<TutorialBase>& type) {
  type.Field("HandImage", &TutorialBase::HandImage);
  type.Field("Text", &TutorialBase::Text);
}

void TutorialBase::Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier) {
  AnimateCommon(std::move(onComplete), text, speedMultiplier);
}

void TutorialBase::AnimateCommon(std::function<void()> onComplete, const std::string& text, float speedMultiplier) {
  IsClicked = false;
  GetGameObject()->SetActive(true);
  SpeedMultiplier = speedMultiplier;
  if (!text.empty() && Text) Text->SetText(text);
  engine::Ptr<TutorialBase> self(this);
  vtx::CoroutineController::DoAfterCondition(
      // A view destroyed while it waits counts as done, so the routine ends.
      [self] { return !self || self->IsClicked; },
      [self, onComplete = std::move(onComplete)] {
        if (self) {
          self->GetGameObject()->SetActive(false);
          // Killed, not completed: a looping pulse has no end value to jump to,
          // and the hand is put back to rest below.
          if (self->HandImage) engine::KillTweens(self->HandImage.Get());
          self->OnClosed();
        }
        if (onComplete) onComplete();
      });
}

bool TutorialBase::HasInputController() {
  engine::World* world = engine::World::Current();
  return world && world->FindObjectOfType<InputController>();
}

}  // namespace game
