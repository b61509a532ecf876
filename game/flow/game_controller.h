#pragma once
// GameController: boots the game behind the backend's start gate, runs the
// level loop, reports level progress and saves the stats when the application
// pauses or quits.
#include <functional>

#include "engine/core/event.h"
#include "framework/runtime/ready_latch.h"
#include "framework/runtime/singleton_behaviour.h"

namespace game {

class GameController : public vtx::SingletonBehaviour<GameController> {
 public:
  static inline engine::StaticEvent<GameController> InsufficientFundOccured;
  static inline engine::StaticEvent<GameController, bool> Initialized;

  bool IsInitialized() const { return _initialized.IsReady(); }
  void SetIsInitialized(bool value);

  // Runs the action once the game has passed the start gate (at once if it has).
  void DoAfterInitialized(std::function<void()> action);
  void InsufficientFunds();

  void OnApplicationPause(bool pause) override;
  void OnApplicationQuit() override;

 protected:
  void OnAwake() override;

 private:
  void InitializeGame();
  void LoadMiniGame();
  // Builds and starts the level under a cover that is already opaque.
  static void BuildCovered();
  void ReplaceLevel();
  void OnGameStarted();
  void OnGameEnded(bool success);

  vtx::ReadyLatch _initialized;
  bool _noCrossfade = false;  // the scene has none: asked once, not per level
  // Owned, so that a controller destroyed with its scene leaves no handler on
  // the static events behind it.
  engine::Subscription _gameStarted, _gameEnded, _levelRestarted;
};

}  // namespace game
