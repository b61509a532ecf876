#pragma once
// InGameController: chooses, creates, starts and ends the current level.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/assets/type_info.h"
#include "engine/routine/routine.h"
#include "framework/runtime/singleton_behaviour.h"
#include "game/flow/level_behaviour.h"
#include "game/flow/level_preloader.h"

namespace game {

class InGameController : public vtx::SingletonBehaviour<InGameController> {
 public:
  static inline engine::StaticEvent<InGameController> GameStarted;
  static inline engine::StaticEvent<InGameController, bool> GameEnded;

  // Builds, starts and announces the level for the current player level;
  // the callback runs once the level has started.
  void Initialize(std::function<void()> callback);
  // Destroys the current level object.
  void Dispose();

  LevelBehaviour* CurrentLevel() const { return _currentLevel.Get(); }
  const std::vector<std::string>& Levels() const { return _levelList; }
  void SetLevels(std::vector<std::string> levels) {
    _levelList = std::move(levels);
    _preloadedFor = 0;
  }
  // The asset path of the level a player level plays: the names repeat in a cycle.
  std::string GetLevelToLoad(int playerLevel) const;
  // What of the next level's data is loaded ahead of its build.
  const LevelPreloader& Preloader() const { return _preloader; }

  static void Reflect(engine::TypeInfo<InGameController>& type);

 protected:
  void OnAwake() override {}
  // Loads the next level's data a little each frame (see LevelPreloader).
  void Update() override;

 private:
  void StartGame();
  void OnLevelCompleted(bool isSuccess);
  void OnLeveleRestart(bool isSuccess);
  void EndGame(bool success);
  engine::Routine EndGameRoutine(bool success);

  std::vector<std::string> _levelList;
  engine::Ptr<LevelBehaviour> _currentLevel;
  LevelPreloader _preloader;
  int _preloadedFor = 0;  // the player level it was begun for; 0: none (levels start at 1)
  // Owned: they go with the controller.
  engine::Subscription _levelCompleted, _levelRestarted;
};

}  // namespace game
