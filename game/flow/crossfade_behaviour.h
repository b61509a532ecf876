#pragma once
// CrossfadeBehaviour: the full-screen fade that covers the screen while a
// level is replaced. It sits on a full-screen image whose authored colour is
// the covering colour; fades run on real time, unaffected by the time scale.
#include <functional>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {
class Image;
}

namespace game {

class CrossfadeBehaviour : public engine::Behaviour {
 public:
  // The current world's one live crossfade (found in its scene if it has not
  // woken yet). Each world keeps its own: two never share one.
  static CrossfadeBehaviour* Instance();

  float CrossfadeIn = 0.3f;   // seconds to cover the screen
  float CrossfadeOut = 0.3f;  // seconds to uncover it from full cover

  // Covers the screen, then runs the callback.
  void BeginTransition(std::function<void()> transitionActiveCallback);
  // Uncovers it, then runs the callback. The time is CrossfadeOut scaled by
  // the present cover.
  void EndTransition(std::function<void()> transitionCompleteCallback);
  // The screen is fully covered: a cover-in has ended and no uncover has begun.
  bool IsCovered() const { return _covered; }

  void Awake() override;
  static void Reflect(engine::TypeInfo<CrossfadeBehaviour>& type);

 private:
  engine::Image* Image();
  void KillFade();

  // The world's slot for its crossfade.
  struct Slot {
    engine::Ptr<CrossfadeBehaviour> instance;
  };
  engine::Ptr<engine::Image> _image;
  bool _imageRead = false;
  engine::Color _openColor;
  engine::Color _closeColor;
  bool _triggered = false;
  bool _covered = false;
  engine::TweenHandle _fade;
};

}  // namespace game
