#pragma once
// LevelSingleton: a scene singleton that lives in a level object. The level
// being replaced is destroyed at the end of the frame that builds the next
// one, so for that frame two instances exist: the one that is going gives way
// to the new one instead of destroying it.
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "framework/runtime/singleton_behaviour.h"

namespace game {

template <class T>
class LevelSingleton : public vtx::SingletonBehaviour<T> {
 public:
  void Awake() override {
    using Base = vtx::SingletonBehaviour<T>;
    T* self = static_cast<T*>(this);
    T* current = Base::Instance();
    if (current && current != self && IsGoing(current)) {
      Base::SetInstance(self);
      this->OnAwake();
      return;
    }
    Base::Awake();
  }

 private:
  static bool IsGoing(const engine::Component* c) {
    for (engine::Transform* t = c->GetTransform(); t; t = t->Parent())
      if (t->GetGameObject()->IsPendingDestroy()) return true;
    return false;
  }
};

}  // namespace game
