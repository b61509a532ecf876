#pragma once
// ConfettiBehaviour: plays timed batches of confetti effects when a level is
// won.
#include <vector>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/routine/routine.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class ConfettiBehaviour : public engine::Behaviour {
 public:
  struct ConfettiBatch {
    std::vector<engine::Ptr<engine::ParticleSystem>> Confettis;
    float Delay = 0;  // seconds before this batch
    static void Reflect(engine::TypeInfo<ConfettiBatch>& type);
  };

  static inline engine::StaticEvent<ConfettiBehaviour> LaunchBegin;
  static inline engine::StaticEvent<ConfettiBehaviour> LaunchEnd;
  static bool SceneHasConfetti() { return LaunchBegin.HasListeners(); }
  // Every enabled confetti component restarts its sequence.
  static void Launch() { LaunchBegin.Raise(); }

  void OnEnable() override;
  void OnDisable() override;
  static void Reflect(engine::TypeInfo<ConfettiBehaviour>& type);

  std::vector<ConfettiBatch>& Batches() { return _batches; }
  void SetDelayAfterSequence(float seconds) { _delayAfterSequence = seconds; }

 private:
  void OnLaunchBegin();
  engine::Routine ConfettiRoutine();

  std::vector<ConfettiBatch> _batches;
  float _delayAfterSequence = 0;
  // Above 0: each launch first moves the confetti this far in front of the
  // main camera, so it bursts where the player is looking (the finish is
  // wherever the level ends).
  float _inFrontOfCamera = 0;
  engine::RoutineHandle _confettiRoutine;
};

}  // namespace game
