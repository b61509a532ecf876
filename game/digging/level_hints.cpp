/*
 * Compares the ball's or shovel's position with the level's rocks each frame, and drives the rock
 * colours and the first-level hints from that. A level start resets the flags and asks for a
 * refresh; the next Update then caches the shovel, the rocks and their colours. The run's start
 * opens the hold hint and the warnings. Each hint is latched until the next level start, while the
 * warnings are worked out anew.
 */
#include "game/digging/level_hints.h"

#include <cmath>

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/transform_tweens.h"
#include "framework/stats/player_data.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/digging/shovel_controller.h"
#include "game/digging/soil_ball_behaviour.h"
#include "game/flow/level_behaviour.h"
#include "game/input/input_controller.h"
#include "game/player/spline_movement_controller.h"
#include "game/tutorial/tutorial_controller.h"

namespace game {
namespace {
// On its way out with the old level (Destroy marks the whole subtree).
bool Going(const engine::Component* c) { return c->GetGameObject()->IsPendingDestroy(); }
// Only red, green and blue are used: Tint keeps each material's own alpha.
const engine::Color kWarn{1.0f, 0.12f, 0.08f, 1};
}  // namespace

void LevelHints::Reflect(engine::TypeInfo<LevelHints>& type) { type.Field("_rockHint", &LevelHints::_rockHint); }

void LevelHints::OnEnable() {
  _started = LevelBehaviour::Started.Subscribe(this, &LevelHints::OnLevelStarted);
  _run = SplineMovementController::MoveStarted.Subscribe(this, &LevelHints::OnRunStarted);
}

void LevelHints::OnDisable() {
  _started.Reset();
  _run.Reset();
}

void LevelHints::OnLevelStarted() {
  _refresh = true;
  _firstLevel = vtx::PlayerData::Instance().PlayerLevel() == 1;
  _runStarted = _holdShown = _rockShown = false;
  // Clearing the countdown also cancels the hiding in Update, so a label still up from the last
  // level has to be hidden here.
  _rockHintLeft = 0;
  if (_rockHint) _rockHint->SetActive(false);
}

void LevelHints::OnRunStarted() { _runStarted = true; }

// The level's objects are found once it is in the world; the one being
// replaced may linger until the end of the frame and is left out.
void LevelHints::Refresh() {
  _refresh = false;
  _shovel = nullptr;
  _rocks.clear();
  engine::World* world = GetGameObject()->GetWorld();
  for (ShovelController* s : world->FindObjectsOfType<ShovelController>())
    if (!Going(s)) _shovel = s;
  for (ObstacleBehaviour* o : world->FindObjectsOfType<ObstacleBehaviour>()) {
    if (!o->isFailObject || Going(o)) continue;
    Rock rock;
    rock.obstacle = o;
    for (engine::MeshRenderer* r : o->GetComponentsInChildren<engine::MeshRenderer>(true)) {
      engine::Material* m = r->GetMaterial();
      if (!m) continue;
      rock.materials.push_back(m);
      // Pushed together with the material, so one index serves both lists. The colour has to be
      // read before the rock is tinted, or the red would be kept as its own.
      rock.colours.push_back(m->GetColor());
    }
    _rocks.push_back(std::move(rock));
  }
}

// Blends from the stored colour, not the current one, so repeated calls do not drift and an amount
// of 0 brings the original back. A red of 0.5 at amount 0.55 becomes 0.775.
void LevelHints::Tint(Rock& rock, float amount) {
  for (std::size_t i = 0; i < rock.materials.size(); ++i) {
    const engine::Color& c = rock.colours[i];
    rock.materials[i]->SetColor({c.r + (kWarn.r - c.r) * amount, c.g + (kWarn.g - c.g) * amount,
                                 c.b + (kWarn.b - c.b) * amount, c.a});
  }
  rock.tinted = amount > 0;
}

void LevelHints::ShowRockHint() {
  // Set even when there is no label, so Update does not ask again for each rock that comes near.
  _rockShown = true;
  if (!_rockHint) return;
  // The hold hint has done its job by now; two hints at once read as neither.
  if (auto* tutorials = TutorialController::Instance())
    if (tutorials->ActiveTutorial()) tutorials->StopActiveTutorial();
  _rockHint->SetActive(true);
  engine::Transform* t = _rockHint->GetTransform();
  // A scale tween left from an earlier showing would fight the new one.
  engine::KillTweens(t);
  t->SetLocalScale({0.2f, 0.2f, 0.2f});
  engine::TweenScale(t, engine::Vector3{1, 1, 1}, 0.3f).WithEase(engine::Ease::OutBack).OnRealTime();
  _rockHintLeft = RockHintSeconds;
}

void LevelHints::Update() {
  if (_refresh) Refresh();
  // Runs before the shovel check, so the label goes away on time even with no shovel in the level.
  if (_rockHintLeft > 0) {
    _rockHintLeft -= engine::Time::UnscaledDeltaTime();
    if (_rockHintLeft <= 0 && _rockHint) _rockHint->SetActive(false);
  }
  if (!_shovel) return;
  SoilBallBehaviour* ball = _shovel->CurrentSoilBall.Get();
  engine::Transform* near = ball ? ball->GetTransform() : _shovel->ShovelParent.Get();

  if (_firstLevel && _runStarted && !_holdShown && ball) {
    InputController* input = InputController::Instance();
    auto* tutorials = TutorialController::Instance();
    // The latch is set only after Play, so a pressed finger or a running tutorial delays the hint
    // to a later frame and does not lose it.
    if (input && !input->IsPressed() && tutorials && !tutorials->ActiveTutorial()) {
      tutorials->Play(TutorialType::Hold, nullptr, HoldText, 1);
      _holdShown = true;
    }
  }

  _warned = 0;
  if (!near) return;
  const engine::Vector3 at = near->Position();
  // Swings between 0.1 and 1.0 about 2.2 times a second. It stays above zero, so a warned rock is
  // marked as tinted and gets its colour back afterwards.
  const float pulse = 0.55f + 0.45f * std::sin(engine::Time::UnscaledTime() * 14.0f);
  for (Rock& rock : _rocks) {
    ObstacleBehaviour* o = rock.obstacle.Get();
    if (!o) continue;
    const engine::Vector3 p = o->GetTransform()->Position();
    const float ahead = p.z - at.z;
    // A rock 6 m ahead and 1.5 m to the side warns; at 7 m it does not yet. The warning holds
    // until the rock is half a metre behind.
    const bool warn = _runStarted && ahead > -0.5f && ahead < WarnAhead && std::fabs(p.x - at.x) < WarnSide;
    if (warn) {
      ++_warned;
      Tint(rock, pulse);
      if (_firstLevel && !_rockShown) ShowRockHint();
    } else if (rock.tinted) {
      Tint(rock, 0);
    }
  }
}

}  // namespace game
