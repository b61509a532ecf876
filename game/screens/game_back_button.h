#pragma once
// GameBackButton: what the device's back button (Escape on the desktop) does in
// this game. One rule a player can predict: a popup with a close button is
// closed; on the game-over panel it claims the reward, once the claim is
// offered; anywhere else (the loading panel, a level being played, an overlay
// waiting for an answer) it does nothing. It never closes a panel, so no press
// can leave a screen without its way on. The scene's BackButton calls
// HandleBack.
#include "engine/core/behaviour.h"

namespace engine {
template <class T>
class TypeInfo;
}

namespace game {

class GameBackButton : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<GameBackButton>& type);

  // Static so that tests and the platform need no instance to press it.
  static void HandleBack();
  void BackPressed() { HandleBack(); }
};

}  // namespace game
