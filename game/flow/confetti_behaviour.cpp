#include "game/flow/confetti_behaviour.h"

#include "engine/render/particle_system.h"

namespace game {

void ConfettiBehaviour::ConfettiBatch::Reflect(engine::TypeInfo<ConfettiBatch>& type) {
  type.Field("Confettis", &ConfettiBatch::Confettis);
  type.Field("Delay", &ConfettiBatch::Delay);
}

void ConfettiBehaviour::Reflect(engine::TypeInfo<ConfettiBehaviour>& type) {
  type.Field("_batches", &ConfettiBehaviour::_batches);
  type.Field("_delayAfterSequence", &ConfettiBehaviour::_delayAfterSequence);
}

void ConfettiBehaviour::OnEnable() { LaunchBegin.Add(this, &ConfettiBehaviour::OnLaunchBegin); }
void ConfettiBehaviour::OnDisable() { LaunchBegin.Remove(this, &ConfettiBehaviour::OnLaunchBegin); }

void ConfettiBehaviour::OnLaunchBegin() {
  if (_confettiRoutine.IsRunning()) StopCoroutine(_confettiRoutine);
  _confettiRoutine = StartCoroutine(ConfettiRoutine());
}

engine::Routine ConfettiBehaviour::ConfettiRoutine() {
  for (const auto& batch : _batches) {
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
