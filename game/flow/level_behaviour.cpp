/*
 * Announces a level's start and end through static events, so listeners need no pointer to the
 * level. The derived class wraps the base steps: input goes on after the base start, and off
 * before the delayed end is scheduled.
 */
#include "game/flow/level_behaviour.h"

#include "engine/audio/audio.h"
#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "framework/runtime/coroutine_controller.h"
#include "game/flow/confetti_behaviour.h"
#include "game/input/input_controller.h"

namespace game {

void LevelBehaviour::Reflect(engine::TypeInfo<LevelBehaviour>& type) { type.Field("_skybox", &LevelBehaviour::_skybox); }

void LevelBehaviour::Initialize(std::function<void()> onInitialized) {
  Started.Raise();
  engine::RenderSettings::SetSkybox(_skybox);
  if (onInitialized) onInitialized();
}

void LevelBehaviour::Complete(bool isSuccess, float delayTime) {
  if (isSuccess) ConfettiBehaviour::Launch();
  // The action captures just the result, not the level, so it does not depend on the level object
  // still existing when the delay ends.
  vtx::CoroutineController::DoAfterGivenTime(delayTime, [isSuccess] { Completed.Raise(isSuccess); }, std::nullopt, false,
                                             true);
}

void DhLevelBehaviour::Initialize(std::function<void()> onInitialized) {
  LevelBehaviour::Initialize(std::move(onInitialized));
  if (auto* input = InputController::Instance()) input->Toggle(true);
}

void DhLevelBehaviour::LevelComplete(bool isSuccess, float delay) {
  if (_isCompleted) return;
  // Set before the event is raised, so a listener that calls back in here returns at the check
  // above.
  _isCompleted = true;
  if (auto* input = InputController::Instance()) input->Toggle(false);
  engine::Audio::Play(isSuccess ? "win" : "lose");
  LevelCompleted.Raise(isSuccess);
  Complete(isSuccess, delay);
}

}  // namespace game
