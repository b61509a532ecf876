/*
 * Scales an object, or its content child, by how the screen's aspect ratio compares with a
 * reference. Enabling saves the current scale and applies the factor; disabling puts the saved
 * scale back. This pairing keeps repeated enabling from compounding, as 1.2 would become 1.44.
 */
#include "game/screens/ui_scale_utility.h"

#include <algorithm>

#include "engine/assets/type_info.h"
#include "engine/core/screen.h"

namespace game {

void UIScaleUtility::Reflect(engine::TypeInfo<UIScaleUtility>& t) {
  t.Field("_referenceResolution", &UIScaleUtility::_referenceResolution);
  t.Field("_clampScale", &UIScaleUtility::_clampScale);
  t.Field("_scaleContent", &UIScaleUtility::_scaleContent);
  t.Field("_content", &UIScaleUtility::_content);
}

float UIScaleUtility::AspectFactor(int width, int height, engine::Vector2 referenceResolution, float clampScale) {
  // A degenerate screen or reference (a minimised window) leaves the content as it is.
  if (width <= 0 || height <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  float factor = (static_cast<float>(width) / static_cast<float>(height)) /
                 (referenceResolution.x / referenceResolution.y);
  // A 1500 x 2000 screen against 1000 x 2000 gives 0.75 / 0.5 = 1.5, cut to _clampScale. The max
  // keeps the bounds ordered, which std::clamp requires.
  return std::clamp(factor, 0.5f, std::max(0.5f, clampScale));
}

engine::Transform* UIScaleUtility::Target() const {
  if (!_scaleContent) return GetTransform();
  return _content ? _content.Get() : nullptr;
}

void UIScaleUtility::OnEnable() {
  // The first child is remembered, so OnDisable restores the same object.
  if (_scaleContent && !_content && GetTransform()->ChildCount() > 0) _content = GetTransform()->GetChild(0);
  engine::Transform* target = Target();
  if (!target) return;
  _initScale = target->LocalScale();
  float factor = AspectFactor(engine::Screen::Width(), engine::Screen::Height(), _referenceResolution, _clampScale);
  target->SetLocalScale(_initScale * factor);
}

void UIScaleUtility::OnDisable() {
  if (engine::Transform* target = Target()) target->SetLocalScale(_initScale);
}

}  // namespace game
