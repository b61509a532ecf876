#pragma once
// UIScaleUtility: scales UI content to the screen's aspect ratio, against the
// reference resolution the layout was made for, so a wider screen (a tablet)
// gets larger content; the factor is clamped so it never grows without limit.
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {
template <class T>
class TypeInfo;
}  // namespace engine

namespace game {

class UIScaleUtility : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<UIScaleUtility>& t);

  // The factor for a screen of this size: the ratio of its aspect to the
  // reference's, clamped to 0.5 .. clampScale.
  static float AspectFactor(int width, int height, engine::Vector2 referenceResolution, float clampScale);

  void OnEnable() override;
  void OnDisable() override;

  engine::Vector2 _referenceResolution{1125, 2436};
  float _clampScale = 1.7f;
  bool _scaleContent = false;
  engine::Ptr<engine::Transform> _content;

 private:
  engine::Transform* Target() const;

  engine::Vector3 _initScale{1, 1, 1};
};

}  // namespace game
