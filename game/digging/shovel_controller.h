#pragma once
// ShovelController: makes a soil ball on each press, keeps the items stuck
// to it in pick-up order, and on the release sends them to the cart.
#include <vector>

#include "engine/assets/resources.h"
#include "engine/assets/type_info.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "game/flow/level_singleton.h"
#include "game/digging/obstacle_list.h"

namespace engine {
class Transform;
}

namespace game {

class ObstacleBehaviour;
class SoilBallBehaviour;

class ShovelController : public LevelSingleton<ShovelController> {
 public:
  // Listeners read the list during the call; it is emptied right after.
  static inline engine::StaticEvent<ShovelController, const std::vector<ObstacleBehaviour*>&> SendItemsToCart;

  ObstacleList ItemsOnBall;
  int MaxItemCount = 3;
  engine::Vector3 HighestObstaclePosition;
  engine::Ptr<engine::Transform> ShovelParent;
  engine::Ptr<engine::Transform> CartParentOffset;
  engine::Ptr<SoilBallBehaviour> CurrentSoilBall;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(engine::TypeInfo<ShovelController>& type);

 protected:
  void OnAwake() override {}

 private:
  void OnPointerDown(engine::Vector2 position);
  void OnTouchRelease();

  engine::TemplatePtr _soilBallPrefab;
  engine::Ptr<engine::Transform> _soilBallSpawnPoint;
  engine::Subscription _pointerDown, _touchRelease;
};

}  // namespace game
