/*
 * Tweens an image between its authored colour and the same colour at zero alpha, keeping the
 * object active from the start of a cover until the uncover ends. Starting either direction first
 * finishes a running fade, so that fade's callback runs before the new one begins. The instance
 * sits in a per-world slot, filled by the lookup or by Awake, whichever comes first.
 */
#include "game/flow/crossfade_behaviour.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_tweens.h"
#include "engine/ui/image.h"

namespace game {

void CrossfadeBehaviour::Reflect(engine::TypeInfo<CrossfadeBehaviour>& type) {
  type.Field("CrossfadeIn", &CrossfadeBehaviour::CrossfadeIn);
  type.Field("CrossfadeOut", &CrossfadeBehaviour::CrossfadeOut);
}

CrossfadeBehaviour* CrossfadeBehaviour::Instance() {
  engine::World* world = engine::World::Current();
  if (!world) {
    engine::Debug::LogError("CrossfadeBehaviour: there is no crossfade in the scene.");
    return nullptr;
  }
  engine::Ptr<CrossfadeBehaviour>& instance = world->Get<Slot>().instance;
  if (!instance) {
    // The flow may ask before the crossfade has woken; its object may already
    // be hidden.
    instance = world->FindObjectOfType<CrossfadeBehaviour>(true);
    if (!instance) engine::Debug::LogError("CrossfadeBehaviour: there is no crossfade in the scene.");
  }
  return instance.Get();
}

void CrossfadeBehaviour::Awake() {
  // A transition can begin before this runs; hiding the object then would cut off a fade already
  // under way.
  if (!_triggered) GetGameObject()->SetActive(false);
  engine::Ptr<CrossfadeBehaviour>& instance = GetGameObject()->GetWorld()->Get<Slot>().instance;
  if (instance && instance.Get() != this) {
    engine::Object::Destroy(GetGameObject());
    return;
  }
  instance = this;
}

engine::Image* CrossfadeBehaviour::Image() {
  // The authored colour is read once, before a fade writes to the image; a later read could take a
  // half-faded colour for full cover.
  if (!_imageRead) {
    _imageRead = true;
    _image = GetComponent<engine::Image>();
    if (_image) {
      _openColor = _image->GetColor();
      _closeColor = _openColor;
      _closeColor.a = 0;
    } else {
      engine::Debug::LogError("CrossfadeBehaviour: '" + Name() + "' has no image to fade.");
    }
  }
  return _image.Get();
}

void CrossfadeBehaviour::KillFade() {
  if (_fade.IsActive()) _fade.Kill(true);  // its completion step runs now
}

void CrossfadeBehaviour::BeginTransition(std::function<void()> transitionActiveCallback) {
  engine::Debug::Log("Begin TRANSITION");
  KillFade();
  engine::Image* image = Image();
  _triggered = true;
  GetGameObject()->SetActive(true);
  // Reset after KillFade, since finishing an interrupted cover sets the flag to true.
  _covered = false;
  if (!image) {
    _covered = true;
    if (transitionActiveCallback) transitionActiveCallback();
    return;
  }
  image->SetColor(_closeColor);
  engine::Ptr<CrossfadeBehaviour> self(this);
  _fade = engine::TweenColor(image, _openColor, CrossfadeIn)
              .WithEase(engine::Ease::Linear)
              .OnRealTime()
              .WhenCompleted([self, cb = std::move(transitionActiveCallback)] {
                if (self) self->_covered = true;
                if (cb) cb();
              });
}

void CrossfadeBehaviour::EndTransition(std::function<void()> transitionCompleteCallback) {
  engine::Debug::Log("End TRANSITION");
  KillFade();
  _covered = false;
  engine::Image* image = Image();
  engine::Ptr<engine::GameObject> go = GetGameObject();
  auto done = [go, cb = std::move(transitionCompleteCallback)] {
    // Hidden before the callback runs, so a callback that begins a new cover keeps the object it
    // has just shown.
    if (go) go->SetActive(false);
    if (cb) cb();
  };
  if (!image) {
    done();
    return;
  }
  // With CrossfadeOut at 0.3 and a present alpha of 0.5, the uncover takes 0.15 s.
  float duration = CrossfadeOut * image->GetColor().a;
  _fade = engine::TweenColor(image, _closeColor, duration)
              .WithEase(engine::Ease::Linear)
              .OnRealTime()
              .WhenCompleted(std::move(done));
}

}  // namespace game
