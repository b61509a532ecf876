#pragma once
// PlayerAnimationController: the character's animation follows the run
// (idle while standing, run while moving).
#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace engine {
class Animator;
}

namespace game {

enum class AnimationState { Idle = 0, Run = 1 };
enum class AnimationType { Dig = 0 };

class PlayerAnimationController : public engine::Behaviour {
 public:
  void ChangeState(AnimationState state);
  void PlayAnimation(AnimationType type);

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(engine::TypeInfo<PlayerAnimationController>& type);

 private:
  engine::Ptr<engine::Animator> _animator;
  engine::Subscription _moveStarted, _moveStopped;
};

}  // namespace game
