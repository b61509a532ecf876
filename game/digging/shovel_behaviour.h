#pragma once
// ShovelBehaviour: the shovel in the character's hands. Its model follows the
// shovel power; striking a rock loses the level, and a lost level bursts it.
#include <vector>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
}

namespace game {

class DhLevelBehaviour;

class ShovelBehaviour : public engine::Behaviour {
 public:
  std::vector<engine::Ptr<engine::GameObject>> shovelObjects;

  void OnShovelPowerUpgrated(int level);
  void OnShovelCountIncrease();

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(engine::Collider& other) override;

  static void Reflect(engine::TypeInfo<ShovelBehaviour>& type);

 private:
  void ShowModel(int level);
  void OnLevelComplete(bool isSuccess);

  engine::Ptr<engine::GameObject> _fracturedShovel;
  engine::Vector3 _defaultScale = engine::Vector3::One();
  engine::Ptr<DhLevelBehaviour> _levelBehaviour;
  engine::Ptr<engine::Transform> _character;
  engine::Subscription _countIncreased, _powerUpgraded, _levelCompleted;
};

}  // namespace game
