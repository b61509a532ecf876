#pragma once
// StressTestForRigidbodyCart: how many resting physics items the cart holds.
// Each press drops one obstacle from `_parent` into the cart below, turned
// by a random angle; once an item has been still (below 0.1 m/s) for more
// than five seconds it is frozen (made kinematic) and counted, as the cart
// does with the items of a run. The count shows in `_counterText`.
#include <vector>

#include "engine/assets/resources.h"
#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/math.h"

namespace engine {
class Rigidbody;
class Text;
class Transform;
}  // namespace engine

namespace game {

class StressTestForRigidbodyCart : public engine::Behaviour {
 public:
  struct TrackData {
    engine::Ptr<engine::Rigidbody> RB;
    float T = 0;
  };

  static constexpr float RestingSpeed = 0.1f;
  static constexpr float RestingAge = 5.0f;

  // One obstacle, as a press makes it; null when the template is missing.
  engine::GameObject* Spawn();
  int RestingCount() const { return _restingCount; }
  int SpawnedCount() const { return _spawnedCount; }
  const std::vector<TrackData>& Tracking() const { return _tracking; }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  static void Reflect(engine::TypeInfo<StressTestForRigidbodyCart>& type);

 private:
  void OnPointerDown(engine::Vector2);
  void ShowCount();

  engine::Ptr<engine::Transform> _parent;
  engine::TemplatePtr _prefab;
  engine::Ptr<engine::Text> _counterText;
  std::vector<TrackData> _tracking;
  int _restingCount = 0;
  int _spawnedCount = 0;
  engine::Subscription _pointerDown;
};

}  // namespace game
