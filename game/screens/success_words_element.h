#pragma once
// SuccessWordsElement: a praise word that pops in, stays a second and pops
// out again.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace engine {
template <class T>
class TypeInfo;
class Text;
}  // namespace engine

namespace game {

class SuccessWordsElement : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<SuccessWordsElement>& type);

  void ShootRandomWord(std::function<void()> onStartAction, std::function<void()> onCompleteAction);
  // The scene's binding: no callbacks.
  void ShootWord() { ShootRandomWord(nullptr, nullptr); }

  void Start() override;

 private:
  engine::Ptr<engine::Text> _successWord;
  const std::vector<std::string> _successWords{"Great", "Excellent", "Perfect", "Amazing", "VeryGood"};
  engine::TweenHandle _successWordTween;
};

}  // namespace game
