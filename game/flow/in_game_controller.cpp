#include "game/flow/in_game_controller.h"

#include <cstdint>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "framework/navigation/nav.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/stats/player_data.h"
#include "game/screens/game_content_types.h"
#include "game/screens/game_over_panel_params.h"
#include "game/screens/in_game_panel.h"
#include "game/tutorial/tutorial_controller.h"

namespace game {

void InGameController::Reflect(engine::TypeInfo<InGameController>& type) {
  type.Field("_levelList", &InGameController::_levelList);
}

std::string InGameController::GetLevelToLoad(int playerLevel) const {
  if (_levelList.empty()) return {};
  // PlayerLevel is at least 1; a negative remainder would only come from a
  // broken store, and still picks a level of the list (in 64 bits, so that
  // the lowest int does not wrap).
  const std::int64_t count = static_cast<std::int64_t>(_levelList.size());
  const auto index = static_cast<std::size_t>(((std::int64_t{playerLevel} - 1) % count + count) % count);
  return "Levels/Level_" + _levelList[index];
}

void InGameController::Update() {
  // The level the player plays next is known long before its build: at boot,
  // and as soon as the last one has ended (the fade that covers the screen
  // gives it a score of frames). Two templates a frame keeps each frame short
  // and is done well within that.
  constexpr int kTemplatesPerFrame = 2;
  const int playerLevel = vtx::PlayerData::Instance().PlayerLevel();
  if (playerLevel != _preloadedFor) {
    _preloadedFor = playerLevel;
    _preloader.Begin(GetLevelToLoad(playerLevel));
  }
  if (!_preloader.Done()) _preloader.Step(kTemplatesPerFrame);
}

void InGameController::Initialize(std::function<void()> callback) {
  std::string path = GetLevelToLoad(vtx::PlayerData::Instance().PlayerLevel());
  auto level = engine::Resources::Load<LevelBehaviour>(path);
  LevelBehaviour* created = level ? engine::Resources::Instantiate(level) : nullptr;
  if (!created) {
    // Scene data names the levels; a missing one stops the loop here rather
    // than crash (nothing else can be played in its place).
    engine::Debug::LogError("InGameController: the level '" + path + "' could not be created.");
    return;
  }
  _currentLevel = created;
  created->GetGameObject()->SetName("@" + created->GetGameObject()->Name());
  created->Initialize([this, callback = std::move(callback)] {
    if (auto* panel = VertexNavigation::Nav::Panel()) panel->ChangePanel(GameContentTypes::InGamePanel);
    StartGame();
    if (callback) callback();
  });
}

void InGameController::Dispose() {
  if (_currentLevel) engine::Object::Destroy(_currentLevel->GetGameObject());
}

void InGameController::StartGame() {
  _levelCompleted = LevelBehaviour::Completed.Subscribe(this, &InGameController::OnLevelCompleted);
  _levelRestarted = InGamePanel::LevelRestarted.Subscribe(this, &InGameController::OnLeveleRestart);
  GameStarted.Raise();
}

void InGameController::OnLevelCompleted(bool isSuccess) {
  EndGame(isSuccess);
  if (auto* tutorial = TutorialController::Instance()) tutorial->StopActiveTutorial();
}

void InGameController::OnLeveleRestart(bool) {
  _levelCompleted.Reset();
  _levelRestarted.Reset();
}

void InGameController::EndGame(bool success) {
  _levelCompleted.Reset();
  _levelRestarted.Reset();
  vtx::EnumeratorExtensions::StartCoroutine(EndGameRoutine(success), false, {});
}

engine::Routine InGameController::EndGameRoutine(bool success) {
  co_yield engine::WaitForSeconds{1.0f};
  engine::Debug::Log("GameoverPanel");
  int earnedCoin = engine::Random::Range(100, 200);
  auto params = std::make_shared<GameOverPanelParams>(success, earnedCoin, [success] { GameEnded.Raise(success); });
  if (auto* panel = VertexNavigation::Nav::Panel()) panel->ChangePanel(params);
}

}  // namespace game
