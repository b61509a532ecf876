/*
 * A lost level sets off the shake, the dust and the slow motion, and Update later restores normal
 * speed. A `_slowLeft` above zero means this object is holding the time scale down; a level start
 * or a disable ends that early.
 */
#include "game/digging/level_beats.h"

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "game/digging/shovel_controller.h"
#include "game/digging/soil_ball_behaviour.h"
#include "game/flow/level_behaviour.h"
#include "game/player/follow_camera.h"

namespace game {

void LevelBeats::Reflect(engine::TypeInfo<LevelBeats>& type) {
  type.Field("_burstParticle", &LevelBeats::_burstParticle);
}

void LevelBeats::OnEnable() {
  _completed = DhLevelBehaviour::LevelCompleted.Subscribe(this, &LevelBeats::OnLevelCompleted);
  _started = LevelBehaviour::Started.Subscribe(this, &LevelBeats::OnLevelStarted);
}

void LevelBeats::OnDisable() {
  _completed.Reset();
  _started.Reset();
  // A disabled behaviour gets no Update to finish the countdown, so the game would stay slow.
  EndSlowMotion();
}

void LevelBeats::OnLevelStarted() { EndSlowMotion(); }

void LevelBeats::EndSlowMotion() {
  // Without a slowdown of its own running, this leaves the time scale as others set it.
  if (_slowLeft <= 0) return;
  _slowLeft = 0;
  engine::Time::SetTimeScale(1);
}

void LevelBeats::OnLevelCompleted(bool isSuccess) {
  if (isSuccess) return;
  engine::World* world = GetGameObject()->GetWorld();
  if (auto* camera = world->FindObjectOfType<FollowCamera>()) camera->Shake(ShakeStrength, 0.5f);
  // Dust where the run ended: the ball if there is one, else the shovel.
  ShovelController* shovel = ShovelController::Instance();
  SoilBallBehaviour* ball = shovel ? shovel->CurrentSoilBall.Get() : nullptr;
  // Both choices go through the shovel, so a non-null `at` also proves there is a shovel to parent
  // the dust to.
  engine::Transform* at = ball ? ball->GetTransform() : shovel ? shovel->ShovelParent.Get() : nullptr;
  if (_burstParticle && at) {
    // Under the level, so it goes with it.
    if (engine::GameObject* dust = engine::Resources::Instantiate(_burstParticle, shovel->GetTransform())) {
      dust->GetTransform()->SetPosition(at->Position() + engine::Vector3{0, 0.4f, 0});
      // The dust may be destroyed with the level before the delay ends; this handle then tests
      // false, where a raw pointer would dangle.
      engine::Ptr<engine::GameObject> spawned = dust;
      engine::TweenDelayedCall(
          3.0f,
          [spawned] {
            if (spawned) engine::Object::Destroy(spawned.Get());
          },
          true);
    }
  }
  engine::Time::SetTimeScale(SlowScale);
  _slowLeft = SlowSeconds;
}

void LevelBeats::Update() {
  if (_slowLeft <= 0) return;
  // Unscaled time is needed here: at a scale of 0.25, scaled time would stretch 0.6 seconds to
  // 2.4.
  _slowLeft -= engine::Time::UnscaledDeltaTime();
  if (_slowLeft <= 0) {
    _slowLeft = 0;
    engine::Time::SetTimeScale(1);
  }
}

}  // namespace game
