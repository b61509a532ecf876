#pragma once
// BackButton: the device's back button (Escape on the desktop). The platform
// reports each press with Press(); every enabled BackButton component then
// calls what scene data wired to its onPressed, in the order the components
// were enabled. Nothing in code decides what the back button does: the scene
// does.
#include "engine/assets/data_event.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace engine {

template <class T>
class TypeInfo;

class BackButton : public Behaviour {
 public:
  static void Reflect(TypeInfo<BackButton>& t);

  // One press of the device's button (the window, or scripted input).
  static void Press();

  DataEvent<>& OnPressed() { return _onPressed; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void HandlePress();

  static inline StaticEvent<BackButton> _pressed;
  DataEvent<> _onPressed;
};

}  // namespace engine
