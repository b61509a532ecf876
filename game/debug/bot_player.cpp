#include "game/debug/bot_player.h"

#include <limits>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/pointer_input.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/digging/shovel_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/player/spline_movement_controller.h"

namespace game {

namespace {

constexpr int kFinger = 0;
// How far ahead of the runner the bot looks, in track units.
constexpr float kCollectAhead = 6.0f;
constexpr float kRockAhead = 4.5f;
// A ball held this long is thrown even with more to pick up: the cart
// counts only what reaches it.
constexpr float kLongestHold = 4.0f;

engine::Vector2 ScreenCentre() {
  return {static_cast<float>(engine::Screen::Width()) * 0.5f, static_cast<float>(engine::Screen::Height()) * 0.5f};
}

}  // namespace

void BotPlayer::Press() {
  engine::PointerInput::Down(kFinger, ScreenCentre());
  _pressed = true;
  _pressedAt = engine::Time::GetTime();
}

void BotPlayer::Release() {
  engine::PointerInput::Up(kFinger, ScreenCentre());
  _pressed = false;
}

// The first active player of the world, as FindObjectOfType finds it; the
// one found last time while it is still there and active.
PlayerBehaviour* BotPlayer::FindPlayer() {
  PlayerBehaviour* player = _player.Get();
  if (player && !player->GetGameObject()->IsPendingDestroy() && player->GetGameObject()->ActiveInHierarchy())
    return player;
  player = GetGameObject()->GetWorld()->FindObjectOfType<PlayerBehaviour>();
  _player = player;
  return player;
}

// The controller's Instance reports a missing controller every time it is
// asked, and the bot asks every frame: a scene without one (the game has said
// so once already) is looked through quietly instead.
InGameController* BotPlayer::FindController() {
  if (_controller) return _controller.Get();
  if (!GetGameObject()->GetWorld()->FindObjectOfType<InGameController>()) return nullptr;
  _controller = InGameController::Instance();
  return _controller.Get();
}

// Every obstacle the level was built with (none is made later), gathered
// when the level is first seen.
const std::vector<engine::Ptr<ObstacleBehaviour>>& BotPlayer::ObstaclesOf(DhLevelBehaviour* level) {
  if (_obstaclesOf.Get() != level) {
    std::vector<ObstacleBehaviour*> all;
    level->GetGameObject()->CollectInChildren(all, true);
    _obstacles.assign(all.begin(), all.end());
    _obstaclesOf = level;
  }
  return _obstacles;
}

void BotPlayer::Update() {
  float now = engine::Time::GetTime();
  _claim.Update(*GetGameObject()->GetWorld(), now);
  auto* controller = FindController();
  auto* level = controller ? dynamic_cast<DhLevelBehaviour*>(controller->CurrentLevel()) : nullptr;
  auto* player = FindPlayer();
  if (!level || level->IsCompleted() || !player || player->Finished()) {
    if (_pressed) Release();
    return;
  }
  auto* move = player->GetComponentInParent<SplineMovementController>();
  if (move && !move->Started()) {
    // The first touch starts the run; the bot lets go at once.
    if (!_pressed) Press();
    else Release();
    return;
  }

  engine::Transform* runner = player->GetTransform();  // moves with the runner
  engine::Vector3 at = runner->Position(), forward = runner->Forward();
  float nearestItem = std::numeric_limits<float>::infinity();
  float nearestRock = std::numeric_limits<float>::infinity();
  engine::Transform* levelRoot = level->GetTransform();
  for (const engine::Ptr<ObstacleBehaviour>& kept : ObstaclesOf(level)) {
    // What a walk over the level's active objects would meet now.
    ObstacleBehaviour* obstacle = kept.Get();
    if (!obstacle || !obstacle->GetGameObject()->ActiveInHierarchy() || !obstacle->GetTransform()->IsChildOf(levelRoot))
      continue;
    engine::Transform* item = obstacle->ItemTransform();
    if (!item || obstacle->isOnBall || obstacle->isTrackActivated) continue;
    if (obstacle->TData.RB) continue;  // already thrown
    float ahead = engine::Vector3::Dot(item->Position() - at, forward);
    if (ahead < 0.5f) continue;
    if (obstacle->isFailObject)
      nearestRock = std::min(nearestRock, ahead);
    else
      nearestItem = std::min(nearestItem, ahead);
  }
  auto* shovel = ShovelController::Instance();
  bool carrying = shovel && !shovel->ItemsOnBall.empty();
  if (_pressed) {
    bool rockComing = nearestRock < kRockAhead;
    bool nothingMore = nearestItem > kCollectAhead && carrying;
    if (rockComing || nothingMore || now - _pressedAt > kLongestHold) Release();
  } else if (nearestItem < kCollectAhead && nearestRock > nearestItem + kRockAhead) {
    Press();
  }
}

}  // namespace game
