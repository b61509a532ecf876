/*
 * Moves the hand at constant speed along a polyline and waits for a drag. Animate reads the path
 * once and starts the endless tween; OnDragBegin only marks the hint as done, and the base class's
 * wait then closes the view and calls OnClosed.
 */
#include "game/tutorial/drag_tutorial.h"

#include <algorithm>
#include <utility>

#include "engine/assets/type_info.h"
#include "engine/tween/ease.h"
#include "game/input/input_controller.h"

namespace game {

void DragTutorial::Reflect(engine::TypeInfo<DragTutorial>& type) {
  type.Base<TutorialBase>();
  type.Field("_pathTransforms", &DragTutorial::_pathTransforms);
}

// Through (0,0,0), (3,0,0) and (3,1,0) the length is 4. At t = 0.875 the distance left is 3.5; the
// first segment takes 3, and the remaining 0.5 of the second gives (3,0.5,0).
engine::Vector3 DragTutorial::PointAlong(const std::vector<engine::Vector3>& points, float t) {
  if (points.empty()) return {};
  float total = 0;
  for (std::size_t i = 1; i < points.size(); ++i) total += (points[i] - points[i - 1]).Magnitude();
  // A single point or coinciding points have no length to divide by.
  if (total <= 0) return points.front();
  float left = std::clamp(t, 0.0f, 1.0f) * total;
  for (std::size_t i = 1; i < points.size(); ++i) {
    float length = (points[i] - points[i - 1]).Magnitude();
    if (left <= length && length > 0) return points[i - 1] + (points[i] - points[i - 1]) * (left / length);
    left -= length;
  }
  // Reached when rounding leaves a small remainder after the last segment.
  return points.back();
}

// The hand is placed before AnimateCommon shows the view, so it does not appear at its old
// position first.
void DragTutorial::Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier) {
  if (HandImage && !_pathTransforms.empty() && _pathTransforms.front())
    HandImage->SetPosition(_pathTransforms.front()->Position());
  AnimateCommon(std::move(onComplete), text, speedMultiplier);
  std::vector<engine::Vector3> path;
  for (const auto& point : _pathTransforms)
    if (point) path.push_back(point->Position());
  // Subscribed before the check below, so a drag ends the hint even without a hand or path.
  if (HasInputController()) _dragBegin = InputController::DragBegin.Subscribe(this, &DragTutorial::OnDragBegin);
  if (!HandImage || path.empty()) return;
  engine::Ptr<engine::RectTransform> hand = HandImage;
  // Straight segments: the sub-steps of a curved path would fall on the same
  // lines, so the position is taken along the polyline directly.
  _move = engine::TweenValue<float>([] { return 0.0f; },
                                    [hand, path](float t) {
                                      if (hand) hand->SetPosition(PointAlong(path, t));
                                    },
                                    0.0f, 1.0f, 1.0f)
              .WithEase(engine::Ease::Linear)
              .ForTarget(HandImage.Get())
              .WithLoops(-1, engine::LoopKind::Restart);
}

void DragTutorial::OnDragBegin(engine::Vector3) {
  _dragBegin.Reset();
  OnFinish();
}

void DragTutorial::OnClosed() {
  _dragBegin.Reset();
  _move.Kill();
}

}  // namespace game
