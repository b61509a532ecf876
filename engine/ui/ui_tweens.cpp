/*
 * Turns a property of a UI element into a tween by pairing a getter with a setter. The public
 * functions differ in the property they touch; Make adds what they share: the null check, the
 * guarded handles and the element as the tween's target. Setters for one axis or for alpha read
 * the current value back first, so tweens on different parts of one property can run side by side.
 */
#include "engine/ui/ui_tweens.h"

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {
// The getters and setters hold guarded handles: the tween is dropped when
// its target goes, but a handle keeps a stray call from touching freed memory.
template <class T, class V, class G, class S>
TweenHandle Make(T* target, V to, float duration, G get, S set) {
  // A null element gives an empty handle and starts no tween.
  if (!target) return {};
  Ptr<T> p(target);
  return TweenValue<V>([p, get]() -> V { return p ? get(*p.Get()) : V{}; },
                       [p, set](V v) {
                         if (p) set(*p.Get(), v);
                       },
                       to, duration)
      .ForTarget(static_cast<const Object*>(target));
}
}  // namespace

TweenHandle TweenAnchorPos(RectTransform* rt, Vector2 to, float duration) {
  return Make(rt, to, duration, [](RectTransform& r) { return r.AnchoredPosition(); },
              [](RectTransform& r, Vector2 v) { r.SetAnchoredPosition(v); });
}
TweenHandle TweenAnchorPosX(RectTransform* rt, float to, float duration) {
  // The setter reads y at each write, so a TweenAnchorPosY on the same rect keeps its progress.
  // TweenAnchorPos writes both axes and would contend with either.
  return Make(rt, to, duration, [](RectTransform& r) { return r.AnchoredPosition().x; },
              [](RectTransform& r, float v) { r.SetAnchoredPosition({v, r.AnchoredPosition().y}); });
}
TweenHandle TweenAnchorPosY(RectTransform* rt, float to, float duration) {
  return Make(rt, to, duration, [](RectTransform& r) { return r.AnchoredPosition().y; },
              [](RectTransform& r, float v) { r.SetAnchoredPosition({r.AnchoredPosition().x, v}); });
}
TweenHandle TweenSizeDelta(RectTransform* rt, Vector2 to, float duration) {
  return Make(rt, to, duration, [](RectTransform& r) { return r.SizeDelta(); },
              [](RectTransform& r, Vector2 v) { r.SetSizeDelta(v); });
}
TweenHandle TweenColor(Graphic* g, Color to, float duration) {
  return Make(g, to, duration, [](Graphic& x) { return x.GetColor(); }, [](Graphic& x, Color c) { x.SetColor(c); });
}
TweenHandle TweenFade(Graphic* g, float alpha, float duration) {
  return Make(g, alpha, duration, [](Graphic& x) { return x.GetColor().a; },
              [](Graphic& x, float a) {
                // Read back at each write: (1, 0.5, 0.5, 1) at alpha 0.4 becomes (1, 0.5, 0.5,
                // 0.4).
                Color c = x.GetColor();
                c.a = a;
                x.SetColor(c);
              });
}
TweenHandle TweenFillAmount(Image* image, float to, float duration) {
  return Make(image, to, duration, [](Image& x) { return x.FillAmount(); },
              [](Image& x, float v) { x.SetFillAmount(v); });
}

}  // namespace engine
