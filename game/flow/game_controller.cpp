#include "game/flow/game_controller.h"

#include <memory>

#include "engine/core/screen.h"
#include "framework/navigation/nav.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"
#include "services/analytics/vtx_analytics_controller.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/in_game_controller.h"
#include "game/screens/game_content_types.h"
#include "game/screens/in_game_panel.h"

namespace game {

void GameController::SetIsInitialized(bool value) {
  if (_isInitialized == value) return;
  _isInitialized = value;
  Initialized.Raise(value);
}

void GameController::DoAfterInitialized(std::function<void()> action) {
  if (_isInitialized) {
    if (action) action();
    return;
  }
  auto token = std::make_shared<engine::EventToken>(0);
  *token = Initialized.Add([token, action = std::move(action)](bool initialized) {
    if (!initialized) return;
    Initialized.Remove(*token);
    if (action) action();
  });
}

void GameController::InsufficientFunds() {
  if (InsufficientFundOccured.HasListeners()) InsufficientFundOccured.Raise();
}

void GameController::OnAwake() {
  vtx::PlayerStats::Initialize(vtx::PlayerData::Stats());
  engine::Input::SetMultiTouchEnabled(false);
  if (auto* panel = VertexNavigation::Nav::Panel()) panel->Open(GameContentTypes::LoadingPanel);
  engine::Ptr<GameController> self(this);
  vtx::VtxHqControllerBase::DoAfterInitialized([self] {
    if (self) self->InitializeGame();
  });
}

void GameController::InitializeGame() {
  SetIsInitialized(true);
  LoadMiniGame();
}

void GameController::LoadMiniGame() {
  // Subscribed before the fade starts, so that a fade that covers at once
  // (no cover time) cannot start the level before anyone listens.
  InGameController::GameStarted.Add(this, &GameController::OnGameStarted);
  InGameController::GameEnded.Add(this, &GameController::OnGameEnded);
  InGamePanel::LevelRestarted.Add(this, &GameController::OnGameEnded);
  CrossfadeBehaviour::Instance()->BeginTransition([] {
    InGameController::Instance()->Initialize([] { CrossfadeBehaviour::Instance()->EndTransition(nullptr); });
  });
}

void GameController::OnGameStarted() {
  InGameController::GameStarted.Remove(this, &GameController::OnGameStarted);
  vtx::VtxHq::PlayerProgress().StartProgress();
}

void GameController::OnGameEnded(bool success) {
  InGameController::GameEnded.Remove(this, &GameController::OnGameEnded);
  InGamePanel::LevelRestarted.Remove(this, &GameController::OnGameEnded);
  if (!vtx::PlayerData::Instance().FirstLevelCompleted()) {
    vtx::VtxAnalyticsController::ReportFirstLevelCompleted();
    vtx::PlayerData::Instance().SetFirstLevelCompleted(true);
  }
  vtx::VtxHq::PlayerProgress().StopProgress(success ? 1 : 0);
  if (success) vtx::PlayerData::Instance().SetPlayerLevel(vtx::PlayerData::Instance().PlayerLevel() + 1);
  InGameController::Instance()->Dispose();
  if (auto* panel = VertexNavigation::Nav::Panel()) panel->Close();
  LoadMiniGame();
}

void GameController::OnApplicationPause(bool pause) {
  if (pause) vtx::PlayerStats::SaveDirtyStats();
}

void GameController::OnApplicationQuit() { vtx::PlayerStats::SaveDirtyStats(); }

}  // namespace game
