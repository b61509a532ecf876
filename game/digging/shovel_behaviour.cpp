/*
 * Keeps the shovel's model, carrying limit and end-of-level break in step with upgrade and level
 * events. ShowModel is the single path for both the saved power at Start and later power upgrades,
 * so model and limit change together. Hitting a fail obstacle only reports the loss to the level;
 * the shovel breaks when LevelCompleted arrives with a failure. Subscriptions last from OnEnable
 * to OnDisable.
 */
#include "game/digging/shovel_behaviour.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween.h"
#include "framework/stats/player_data.h"
#include "game/digging/fragments.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/digging/shovel_controller.h"
#include "game/economy/saturated_int.h"
#include "game/economy/upgrade_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/player/player_behaviour.h"

namespace game {

void ShovelBehaviour::Reflect(engine::TypeInfo<ShovelBehaviour>& type) {
  type.Field("shovelObjects", &ShovelBehaviour::shovelObjects);
  type.Field("_fracturedShovel", &ShovelBehaviour::_fracturedShovel);
}

void ShovelBehaviour::Awake() {
  _defaultScale = GetTransform()->LocalScale();
  _levelBehaviour = GetComponentInParent<DhLevelBehaviour>();
  if (auto* player = PlayerBehaviour::Instance()) _character = player->GetTransform();
}

void ShovelBehaviour::Start() { ShowModel(vtx::PlayerData::Instance().ShovelPower()); }

void ShovelBehaviour::OnEnable() {
  _countIncreased = UpgradeController::ShovelCountIncreased.Subscribe(this, &ShovelBehaviour::OnShovelCountIncrease);
  _powerUpgraded = UpgradeController::ShovelPowerUpgrated.Subscribe(this, &ShovelBehaviour::OnShovelPowerUpgrated);
  _levelCompleted = DhLevelBehaviour::LevelCompleted.Subscribe(this, &ShovelBehaviour::OnLevelComplete);
}

void ShovelBehaviour::OnDisable() {
  _countIncreased.Reset();
  _powerUpgraded.Reset();
  _levelCompleted.Reset();
}

void ShovelBehaviour::ShowModel(int level) {
  // The product is formed in 64 bits, so a large level cannot overflow int before it is narrowed,
  // and the max keeps a negative level from giving a negative limit. Level 3 allows 9 items and
  // shows shovelObjects[2]; level 0 allows none and hides every model.
  if (auto* shovel = ShovelController::Instance()) shovel->MaxItemCount = std::max(0, SaturatedInt(std::int64_t{level} * 3));
  for (std::size_t i = 0; i < shovelObjects.size(); ++i)
    if (shovelObjects[i]) shovelObjects[i]->SetActive(static_cast<int>(i) + 1 == level);
}

void ShovelBehaviour::OnShovelPowerUpgrated(int level) { ShowModel(level); }

void ShovelBehaviour::OnShovelCountIncrease() {
  // A second upgrade can arrive in mid-pulse. Ending the running tween and restoring the scale
  // saved in Awake makes each pulse start from the same size; the two yoyo loops go up to 1.5
  // times that size and back.
  engine::KillTweens(GetTransform());
  GetTransform()->SetLocalScale(_defaultScale);
  engine::TweenScale(GetTransform(), _defaultScale * 1.5f, 0.5f)
      .WithLoops(2, engine::LoopKind::Yoyo)
      .WithEase(engine::Ease::InOutSine);
}

void ShovelBehaviour::OnTriggerEnter(engine::Collider& other) {
  // The obstacle component is looked up exactly two levels above the collider that was hit, so a
  // prefab with a different depth is not recognised as an obstacle.
  engine::Transform* parent = other.GetTransform()->Parent();
  engine::Transform* grandparent = parent ? parent->Parent() : nullptr;
  auto* obstacle = grandparent ? grandparent->GetGameObject()->GetComponent<ObstacleBehaviour>() : nullptr;
  if (obstacle && obstacle->isFailObject && _levelBehaviour) _levelBehaviour->LevelComplete(false, 1);
}

void ShovelBehaviour::OnLevelComplete(bool isSuccess) {
  if (isSuccess) return;
  for (auto& model : shovelObjects)
    if (model) model->SetActive(false);
  engine::GameObject* fractured = _fracturedShovel.Get();
  if (!fractured) return;
  // Under the level's transform, the pieces no longer follow the shovel as it moves with the
  // character.
  if (_levelBehaviour) fractured->GetTransform()->SetParent(_levelBehaviour->GetTransform());
  GiveFragmentsBodies(fractured);
  fractured->SetActive(true);
  engine::Vector3 forward = _character ? _character->Forward() : engine::Vector3::Forward();
  std::vector<engine::Rigidbody*> bodies;
  fractured->CollectInChildren(bodies, false);
  for (auto* body : bodies)
    body->AddImpulse((forward + engine::Vector3::Up()) *
                     (engine::Time::DeltaTime() * static_cast<float>(engine::Random::Range(100, 200))));
}

}  // namespace game
