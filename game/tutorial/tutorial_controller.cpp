#include "game/tutorial/tutorial_controller.h"

#include <string>
#include <utility>

#include "engine/core/debug.h"

namespace game {
namespace {

const char* KindName(TutorialType type) {
  switch (type) {
    case TutorialType::Tap: return "Tap";
    case TutorialType::Drag: return "Drag";
    case TutorialType::Hold: return "Hold";
    case TutorialType::Swipe: return "Swipe";
  }
  return "?";
}

}  // namespace

void TutorialController::Play(TutorialType type, std::function<void()> onComplete, const std::string& text,
                              float speedMultiplier) {
  if (_activeTutorial) {
    engine::Debug::LogError("There is a tutorial which is currently running!");
    return;
  }
  auto found = _tutorialDictionary.find(type);
  if (found == _tutorialDictionary.end() || !found->second) {
    engine::Debug::LogError(std::string("There is not a tutorial with type: ") + KindName(type));
    return;
  }
  _activeTutorial = found->second;
  engine::Ptr<TutorialController> self(this);
  _activeTutorial->Animate(
      [self, onComplete = std::move(onComplete)] {
        if (self) self->_activeTutorial = nullptr;
        if (onComplete) onComplete();
      },
      text, speedMultiplier);
}

void TutorialController::StopActiveTutorial() {
  if (_activeTutorial)
    _activeTutorial->OnFinish();
  else
    engine::Debug::LogWarning("There is not an active tutorial!");
}

}  // namespace game
