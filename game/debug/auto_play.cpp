#include "game/debug/auto_play.h"

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/flow/in_game_controller.h"

namespace game {

bool AutoPlay::ParseResult(const std::string& text, Result& out) {
  if (text == "won") out = Result::Won;
  else if (text == "lost") out = Result::Lost;
  else if (text == "alternate") out = Result::Alternate;
  else return false;
  return true;
}

bool AutoPlay::NextResult() {
  switch (_result) {
    case Result::Won: return true;
    case Result::Lost: return false;
    case Result::Alternate: _alternateWon = !_alternateWon; return _alternateWon;
  }
  return true;
}

void AutoPlay::Update() {
  float now = engine::Time::GetTime();
  // Each new level object is timed from the first frame it is seen.
  // A plain search: a scene without the level loop (the sample scene) is no
  // error worth a line every frame.
  engine::World* world = GetGameObject()->GetWorld();
  auto* controller = world->FindObjectOfType<InGameController>();
  auto* level = controller ? dynamic_cast<DhLevelBehaviour*>(controller->CurrentLevel()) : nullptr;
  if (level && level != _timedLevel.Get()) {
    _timedLevel = level;
    _levelStartedAt = now;
  }
  if (level && !level->IsCompleted() && now - _levelStartedAt >= _levelSeconds) {
    bool won = NextResult();
    level->LevelComplete(won, won ? 1.0f : 0.0f);
    ++_levelsEnded;
  }
  _claim.Update(*world, now);
}

}  // namespace game
