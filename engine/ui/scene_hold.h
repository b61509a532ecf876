#pragma once
// SceneHold: while its object is active, the 3D scene under the UI is drawn
// once into a picture and that picture is shown in its place (UiDrawList::
// HoldScene), for a panel that covers the whole screen and lets the scene
// show through without its motion mattering: the game-over panel.
#include "engine/core/behaviour.h"

namespace engine {

template <class T>
class TypeInfo;

class SceneHold : public Behaviour {
 public:
  static void Reflect(TypeInfo<SceneHold>& t);

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool _holding = false;
};

}  // namespace engine
