/*
 * Shows a random praise word by chaining two scale tweens on one text object. The word grows for
 * 0.5 s, rests for 1 s and shrinks for 0.5 s, about 2 s in all, and is then hidden. A new shot
 * first cancels what is running, since all shots share the same object.
 */
#include "game/screens/success_words_element.h"

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/text.h"

namespace game {

void SuccessWordsElement::Reflect(engine::TypeInfo<SuccessWordsElement>& t) {
  t.Field("_successWord", &SuccessWordsElement::_successWord);
  t.Method("ShootWord", &SuccessWordsElement::ShootWord);
}

void SuccessWordsElement::Start() {
  if (_successWord) _successWord->GetGameObject()->SetActive(false);
}

void SuccessWordsElement::ShootRandomWord(std::function<void()> onStartAction, std::function<void()> onCompleteAction) {
  engine::Text* word = _successWord.Get();
  if (!word) return;
  // The size is the upper bound, so Range must exclude it: five words need indices 0 to 4.
  word->SetText(_successWords[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(_successWords.size())))]);
  engine::Transform* transform = word->GetTransform();
  transform->SetLocalScale({0, 0, 0});
  word->GetGameObject()->SetActive(true);
  // The handle covers the pop-out alone; the pop-in is not stored, hence the kill by object.
  _successWordTween.Kill();
  engine::KillTweens(word->GetGameObject());
  engine::Ptr<SuccessWordsElement> self(this);
  engine::Ptr<engine::Transform> target(transform);
  auto popIn = engine::TweenScale(transform, engine::Vector3{1, 1, 1}, 0.5f).WithEase(engine::Ease::OutBack);
  if (onStartAction) popIn.WhenStarted(onStartAction);
  popIn.WhenCompleted([self, target, onCompleteAction] {
    // If either is gone, the chain ends here without onCompleteAction.
    if (!self || !target) return;
    self->_successWordTween = engine::TweenScale(target.Get(), engine::Vector3{0, 0, 0}, 0.5f)
                                  .WithEase(engine::Ease::InBack)
                                  .WithDelay(1.0f)
                                  .WhenCompleted([target, onCompleteAction] {
                                    // The callback may destroy the word, so the target is checked
                                    // after it.
                                    if (onCompleteAction) onCompleteAction();
                                    if (target) target->GetGameObject()->SetActive(false);
                                  });
  });
}

}  // namespace game
