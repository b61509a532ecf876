#include "game/flow/game_controller.h"

#include <cstdint>
#include <memory>

#include "engine/core/screen.h"
#include "framework/navigation/nav.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"
#include "services/analytics/vtx_analytics_controller.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/economy/saturated_int.h"
#include "game/flow/in_game_controller.h"
#include "game/screens/game_content_types.h"
#include "game/screens/in_game_panel.h"

namespace game {

void GameController::SetIsInitialized(bool value) {
  if (_initialized.IsReady() == value) return;
  _initialized.SetReady(value);
  Initialized.Raise(value);
}

void GameController::DoAfterInitialized(std::function<void()> action) { _initialized.DoWhenReady(std::move(action)); }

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
  // Without the in-game controller there is nothing to play: its Instance has
  // said so, and the game stays where it is.
  InGameController* inGame = InGameController::Instance();
  if (!inGame) return;
  // Subscribed before the fade starts, so that a fade that covers at once
  // (no cover time) cannot start the level before anyone listens.
  _gameStarted = InGameController::GameStarted.Subscribe(this, &GameController::OnGameStarted);
  _gameEnded = InGameController::GameEnded.Subscribe(this, &GameController::OnGameEnded);
  _levelRestarted = InGamePanel::LevelRestarted.Subscribe(this, &GameController::OnGameEnded);
  // Without a crossfade (its Instance says so, once) levels start unfaded.
  CrossfadeBehaviour* fade = _noCrossfade ? nullptr : CrossfadeBehaviour::Instance();
  if (!fade) {
    _noCrossfade = true;
    inGame->Initialize({});
    return;
  }
  if (fade->IsCovered()) {
    BuildCovered();
    return;
  }
  fade->BeginTransition(&GameController::BuildCovered);
}

void GameController::BuildCovered() {
  if (auto* controller = InGameController::Instance())
    controller->Initialize([] {
      if (auto* crossfade = CrossfadeBehaviour::Instance()) crossfade->EndTransition(nullptr);
    });
}

void GameController::OnGameStarted() {
  _gameStarted.Reset();
  vtx::VtxHq::PlayerProgress().StartProgress();
}

void GameController::OnGameEnded(bool success) {
  _gameEnded.Reset();
  _levelRestarted.Reset();
  if (!vtx::PlayerData::Instance().FirstLevelCompleted()) {
    vtx::VtxAnalyticsController::ReportFirstLevelCompleted();
    vtx::PlayerData::Instance().SetFirstLevelCompleted(true);
  }
  vtx::VtxHq::PlayerProgress().StopProgress(success ? 1 : 0);
  // At the top of the range the level stays there: a wrapped level would be
  // clamped back to 1 by the stat store.
  if (success) vtx::PlayerData::Instance().SetPlayerLevel(SaturatedInt(std::int64_t{vtx::PlayerData::Instance().PlayerLevel()} + 1));
  vtx::PlayerStats::SaveDirtyStatsAndCheckpoint();
  // The old level and its panel go only once the cover is opaque: taken away
  // first, they would leave bare sky (and whatever the level drew on the
  // screen) showing while the cover faded in.
  CrossfadeBehaviour* fade = _noCrossfade ? nullptr : CrossfadeBehaviour::Instance();
  if (!fade) {
    _noCrossfade = true;
    ReplaceLevel();
    return;
  }
  engine::Ptr<GameController> self(this);
  fade->BeginTransition([self] {
    if (self) self->ReplaceLevel();
  });
}

void GameController::ReplaceLevel() {
  if (auto* inGame = InGameController::Instance()) inGame->Dispose();
  if (auto* panel = VertexNavigation::Nav::Panel()) panel->Close();
  LoadMiniGame();
}

void GameController::OnApplicationPause(bool pause) {
  if (pause) vtx::PlayerStats::SaveDirtyStats();
}

void GameController::OnApplicationQuit() { vtx::PlayerStats::SaveDirtyStats(); }

}  // namespace game
