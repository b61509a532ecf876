/*
 * Looks up the view for a kind, starts it and remembers it until its completion callback runs.
 * _activeTutorial is the lock that keeps a second hint out. The table is a map in memory but two
 * paired lists in scene data, and Reflect converts between them.
 */
#include "game/tutorial/tutorial_controller.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/assets/type_info.h"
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

// The dictionary as data holds it: two lists of one length.
struct TutorialDictionaryData {
  std::vector<TutorialType> m_keys;
  std::vector<engine::Ptr<TutorialBase>> m_values;

  static void Reflect(engine::TypeInfo<TutorialDictionaryData>& type) {
    type.Field("m_keys", &TutorialDictionaryData::m_keys);
    type.Field("m_values", &TutorialDictionaryData::m_values);
  }
};

}  // namespace

void TutorialController::Reflect(engine::TypeInfo<TutorialController>& type) {
  type.Property(
      "_tutorialDictionary",
      [](const TutorialController& c) {
        TutorialDictionaryData data;
        // The map is walked in key order, so the lists come out sorted by kind, whatever order
        // they were read in.
        for (const auto& [kind, view] : c._tutorialDictionary) {
          data.m_keys.push_back(kind);
          data.m_values.push_back(view);
        }
        return data;
      },
      [](TutorialController& c, TutorialDictionaryData data) {
        // Unpaired lists leave the table as it was, as a serializable dictionary does.
        if (data.m_keys.size() != data.m_values.size()) {
          engine::Debug::LogError("TutorialController: the tutorial table's m_keys and m_values differ in length");
          return;
        }
        c._tutorialDictionary.clear();
        // A repeated key keeps its last view: with Tap, Hold, Tap the third entry wins.
        for (std::size_t i = 0; i < data.m_keys.size(); ++i) c._tutorialDictionary[data.m_keys[i]] = data.m_values[i];
      });
}

void TutorialController::Play(TutorialType type, std::function<void()> onComplete, const std::string& text,
                              float speedMultiplier) {
  // A view destroyed while it ran reads as null here and blocks nothing.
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
  // The callback can outlive the controller; onComplete is still called then.
  engine::Ptr<TutorialController> self(this);
  _activeTutorial->Animate(
      [self, onComplete = std::move(onComplete)] {
        // Cleared before onComplete, so that the callback may start the next hint with Play.
        if (self) self->_activeTutorial = nullptr;
        if (onComplete) onComplete();
      },
      text, speedMultiplier);
}

void TutorialController::StopActiveTutorial() {
  // OnFinish only marks the view as done. _activeTutorial stays set until the view has closed, so
  // a Play right after this call is still refused.
  if (_activeTutorial)
    _activeTutorial->OnFinish();
  else
    engine::Debug::LogWarning("There is not an active tutorial!");
}

}  // namespace game
