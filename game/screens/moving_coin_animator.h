#pragma once
// MovingCoinAnimator: the coins that burst out of a point of the game-over
// panel and fly into the money display. The first coin's landing and the
// last one's are reported, so the money can be credited as it arrives.
#include <functional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
template <class T>
class TypeInfo;
class GameObject;
class RectTransform;
class Transform;
}  // namespace engine

namespace game {

class MovingCoinAnimator : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<MovingCoinAnimator>& type);

  // Either callback may be empty. With no coins neither runs.
  void Move(std::function<void()> onFirstCoinCollected, std::function<void()> onLastCoinCollected);
  void SetTargetPosition(engine::Transform* target);
  void SetInitialTransform(engine::RectTransform* rect);
  float GetDuration() const { return duration; }

  const std::vector<engine::Ptr<engine::GameObject>>& Coins() const { return _coins; }

  void Start() override;

  float duration = 1.0f;

 private:
  void OnCoinLanded(int index);

  std::vector<engine::Ptr<engine::GameObject>> _coins;
  engine::Ptr<engine::Transform> _targetPosition;
  engine::Ptr<engine::RectTransform> _initialTransform;
  engine::Vector3 _targetPositionOffset{0, 0, 0};
  std::function<void()> _firstCoinCollected, _lastCoinCollected;
};

}  // namespace game
