#pragma once
// DragTutorial: the hand slides along a path of points, again and again; the
// first drag ends it. The speed argument does not change this hint.
#include <vector>

#include "engine/core/event.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "game/tutorial/tutorial_base.h"

namespace game {

class DragTutorial : public TutorialBase {
 public:
  void SetPath(std::vector<engine::Ptr<engine::Transform>> points) { _pathTransforms = std::move(points); }
  void Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier) override;

  static void Reflect(engine::TypeInfo<DragTutorial>& type);

  // The point `t` (0..1) of the way along the polyline through `points`, at
  // an even pace over its length. Empty: the origin.
  static engine::Vector3 PointAlong(const std::vector<engine::Vector3>& points, float t);

 protected:
  void OnClosed() override;

 private:
  void OnDragBegin(engine::Vector3 position);

  std::vector<engine::Ptr<engine::Transform>> _pathTransforms;
  engine::Subscription _dragBegin;
  engine::TweenHandle _move;
};

}  // namespace game
