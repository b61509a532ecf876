#pragma once
// CartBehaviour: the cart behind the character. Items thrown on a release
// jump into it one after another and settle under physics; it sums their
// prices and shows the sum on a label that rises with the pile.
#include <vector>

#include "engine/assets/type_info.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"
#include "game/flow/level_singleton.h"
#include "game/digging/obstacle_list.h"

namespace engine {
class GameObject;
class Text;
class Transform;
}  // namespace engine

namespace game {

class ObstacleBehaviour;
class ShovelController;

class CartBehaviour : public LevelSingleton<CartBehaviour> {
 public:
  int ValueOfCart = 0;
  std::vector<engine::Ptr<engine::Transform>> StackPoints;
  ObstacleList ItemsOnCart;

  // What the label shows for a value: "$40", and nothing for 0.
  static std::string LabelText(int value);
  engine::Text* ValueText() const { return _valueText.Get(); }
  engine::Transform* HighObject() const { return _highObject.Get(); }

  void OnCartPowerUpgrated(int level);
  void OnCartCountIncrease();

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

  static void Reflect(engine::TypeInfo<CartBehaviour>& type);

 protected:
  void OnAwake() override;

 private:
  void OnSendItemsToCart(const std::vector<ObstacleBehaviour*>& items);
  void OnHighestObstacleChanged(engine::Transform* t);
  void OnFinishReached();
  void RefreshLabel();
  void ShowModel(int level);

  std::vector<engine::Ptr<engine::GameObject>> _cartObjects;
  engine::Ptr<ShovelController> _shovelController;
  engine::Ptr<engine::Text> _valueText;
  engine::Ptr<engine::Transform> _valueTextTransform;
  engine::Vector3 _defaultScale = engine::Vector3::One();
  engine::Ptr<engine::Transform> _highObject;
  engine::Subscription _sendItems, _highest, _finish, _powerUpgraded, _countIncreased;
};

}  // namespace game
