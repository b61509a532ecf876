#pragma once
// SingletonBehaviour<T>: the base of scene components with one instance. The
// static Instance finds the instance on first use and calls its one-time
// OnAwake(); a second copy destroys its own scene object when it wakes.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/routine/type_name.h"

namespace vtx {

template <class T>
class SingletonBehaviour : public engine::Behaviour {
 public:
  static T* Instance() {
    if (!_instance) {
      T* found = Find();
      _instance = found;
      if (found)
        found->CallOnAwake();
      else
        ReportMissing();
    }
    return _instance.Get();
  }
  static void SetInstance(T* instance) { _instance = instance; }

  void Awake() override {
    T* existing = Instance();
    if (existing) {
      if (existing != static_cast<T*>(this)) engine::Object::Destroy(GetGameObject());
      return;
    }
    T* found = Find();
    _instance = found;
    if (found)
      CallOnAwake();
    else
      ReportMissing();
  }

 protected:
  virtual void OnAwake() = 0;

 private:
  static T* Find() {
    engine::World* world = engine::World::Current();
    return world ? world->FindObjectOfType<T>() : nullptr;
  }
  // Written to the console directly, not through VtxLog, so it shows whatever
  // the logging switch.
  static void ReportMissing() {
    engine::Debug::LogError("An instance of " + engine::DemangledName(typeid(T)) +
                            " is needed in the scene, but there is none.");
  }
  void CallOnAwake() {
    if (_onAwakeCalled) return;
    _onAwakeCalled = true;
    OnAwake();
  }

  static inline engine::Ptr<T> _instance;
  bool _onAwakeCalled = false;
};

}  // namespace vtx
