/*
 * Plays batches of particle effects in sequence each time LaunchBegin is raised, and raises
 * LaunchEnd when the sequence is over. The component listens only while enabled. A launch first
 * moves the effects in front of the main camera if a distance is configured, then starts a
 * coroutine that works through the batches.
 */
#include "game/flow/confetti_behaviour.h"

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"

namespace game {

void ConfettiBehaviour::ConfettiBatch::Reflect(engine::TypeInfo<ConfettiBatch>& type) {
  type.Field("Confettis", &ConfettiBatch::Confettis);
  type.Field("Delay", &ConfettiBatch::Delay);
}

void ConfettiBehaviour::Reflect(engine::TypeInfo<ConfettiBehaviour>& type) {
  type.Field("_batches", &ConfettiBehaviour::_batches);
  type.Field("_delayAfterSequence", &ConfettiBehaviour::_delayAfterSequence);
  type.Field("_inFrontOfCamera", &ConfettiBehaviour::_inFrontOfCamera);
}

void ConfettiBehaviour::OnEnable() { LaunchBegin.Add(this, &ConfettiBehaviour::OnLaunchBegin); }
void ConfettiBehaviour::OnDisable() { LaunchBegin.Remove(this, &ConfettiBehaviour::OnLaunchBegin); }

void ConfettiBehaviour::OnLaunchBegin() {
  if (engine::Camera* camera = _inFrontOfCamera > 0 ? engine::Camera::Main() : nullptr) {
    engine::Transform* eye = camera->GetTransform();
    engine::Vector3 ahead = eye->Forward();
    // Flattening the view direction keeps the confetti upright and at the full distance even when
    // the camera is tilted. An eye at (0, 5, 0) with forward (0, -0.6, 0.8) and a distance of 10
    // puts it at (0, 2, 10). A camera looking almost straight up or down has no usable heading, so
    // the position is left alone.
    ahead.y = 0;
    if (ahead.Magnitude() > 0.01f) {
      ahead = ahead.Normalized();
      GetTransform()->SetPosition(eye->Position() + ahead * _inFrontOfCamera + engine::Vector3{0, -3.0f, 0});
      GetTransform()->SetRotation(engine::Quaternion::LookRotation(ahead, engine::Vector3::Up()));
    }
  }
  // A launch during a running sequence replaces it, so the interrupted one never reaches its
  // LaunchEnd.
  if (_confettiRoutine.IsRunning()) StopCoroutine(_confettiRoutine);
  _confettiRoutine = StartCoroutine(ConfettiRoutine());
}

engine::Routine ConfettiBehaviour::ConfettiRoutine() {
  for (const auto& batch : _batches) {
    // Delays add up, as each counts from the previous batch: 0.5 and 1 start the batches at about
    // 0.5 s and 1.5 s.
    if (batch.Delay > 0.01f) co_yield engine::WaitForSeconds{batch.Delay};
    for (const auto& effect : batch.Confettis) {
      if (!effect) continue;
      effect->Stop(true);
      effect->Play();
    }
  }
  if (_delayAfterSequence > 0.01f) co_yield engine::WaitForSeconds{_delayAfterSequence};
  LaunchEnd.Raise();
}

}  // namespace game
