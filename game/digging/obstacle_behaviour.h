#pragma once
// ObstacleBehaviour: one obstacle beside the track. It shows one item chosen
// when the level is built (a priced collectible, or a rock for the obstacles
// marked so), sticks it to the soil ball that touches it, and once the item
// is in the cart watches it until it rests.
#include <vector>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/math.h"

namespace engine {
class BoxCollider;
class GameObject;
class Rigidbody;
class Transform;
}  // namespace engine

namespace game {

class DhLevelBehaviour;
class ShovelController;
class SoilBallBehaviour;

enum class ItemType { Gold = 0, Diamond = 1, Tech = 2 };

class ObstacleBehaviour : public engine::Behaviour {
 public:
  struct ItemClass {
    engine::Ptr<engine::GameObject> ItemModel;
    int Price = 0;
    game::ItemType ItemType = game::ItemType::Gold;

    template <class T>
    static void Reflect(T& t) {
      t.Field("ItemModel", &ItemClass::ItemModel);
      t.Field("Price", &ItemClass::Price);
      t.Field("ItemType", &ItemClass::ItemType);
    }
  };
  struct TrackData {
    TrackData() = default;
    explicit TrackData(engine::Rigidbody* rb);
    engine::Ptr<engine::Rigidbody> RB;
    float T = 0;
  };

  static inline engine::StaticEvent<ObstacleBehaviour, engine::Transform*> HighestObstacleChanged;

  bool isFailObject = false;
  bool isOnBall = false;
  bool isTrackActivated = false;
  ItemClass Item;
  TrackData TData;
  engine::Vector3 ItemDefaultRotation;
  engine::Ptr<engine::Rigidbody> Rigidbody;
  engine::Ptr<engine::BoxCollider> Collider;

  engine::Transform* ItemTransform() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static void Reflect(engine::TypeInfo<ObstacleBehaviour>& type);

  // The pick-up sound's pitch for the combo-th item on the ball (1: the
  // first): each one a step higher than the last.
  static float PickupPitch(int combo);

 private:
  void OnSoilBallTriggered(SoilBallBehaviour* ball, engine::Transform* touched);
  void OnBallCollision();
  void UpdateObsticlePositionOnBall();
  void TrackInCart();

  engine::Ptr<DhLevelBehaviour> _levelBehaviour;
  engine::Ptr<ShovelController> _shovelController;
  std::vector<ItemClass> _itemList;
  std::vector<ItemClass> _rockList;
  engine::Ptr<engine::Transform> _spherePointTransform;
  engine::Ptr<engine::Transform> _home;  // the item model's parent as authored
  engine::Subscription _soilBallTriggered;
};

}  // namespace game
