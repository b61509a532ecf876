#pragma once
// TutorialController: the tap, drag and hold hints. It owns one hint view per
// kind and runs at most one at a time.
#include <functional>
#include <map>
#include <string>

#include "engine/core/object.h"
#include "framework/runtime/singleton_behaviour.h"
#include "game/tutorial/tutorial_base.h"
#include "game/tutorial/tutorial_type.h"

namespace engine {
template <class T>
class TypeInfo;
}

namespace game {

class TutorialController : public vtx::SingletonBehaviour<TutorialController> {
 public:
  // Refused (with an error, onComplete never called) while a hint runs or
  // when no view shows this kind.
  void Play(TutorialType type, std::function<void()> onComplete, const std::string& text, float speedMultiplier);
  // Any hint still showing disappears (within a frame).
  void StopActiveTutorial();

  void SetTutorial(TutorialType type, TutorialBase* view) { _tutorialDictionary[type] = view; }
  TutorialBase* ActiveTutorial() const { return _activeTutorial.Get(); }

  // Scene data names the views as a serializable dictionary:
  //   "_tutorialDictionary": {"m_keys": ["Tap", "Hold"], "m_values": ["#tapTutorial", "#holdTutorial"]}
  static void Reflect(engine::TypeInfo<TutorialController>& type);

 protected:
  void OnAwake() override {}

 private:
  std::map<TutorialType, engine::Ptr<TutorialBase>> _tutorialDictionary;
  engine::Ptr<TutorialBase> _activeTutorial;
};

}  // namespace game
