/*
 * Each shorthand hands TweenValue a getter and a setter as closures, then marks the tween with a
 * target by which it can be found and ended. The closures on a material hold a shared_ptr to it;
 * those on a renderer hold a plain pointer and ask for GetMaterial() at each read and write.
 */
#include "engine/render/render_tweens.h"

namespace engine {

TweenHandle TweenMaterialColor(const std::shared_ptr<Material>& material, Color to, float duration) {
  // A null material is replaced by a throwaway one, so the closures never dereference null and the
  // caller still gets a handle.
  std::shared_ptr<Material> m = material ? material : std::make_shared<Material>();
  return TweenValue<Color>([m] { return m->GetColor(); }, [m](Color c) { m->SetColor(c); }, to, duration)
      .ForTarget(static_cast<const void*>(m.get()));
}

TweenHandle TweenMaterialFade(const std::shared_ptr<Material>& material, float alpha, float duration) {
  std::shared_ptr<Material> m = material ? material : std::make_shared<Material>();
  return TweenValue<float>([m] { return m->GetColor().a; },
                           [m](float a) {
                             // The colour is read again at every step and only alpha replaced, so
                             // a colour change running alongside keeps its r, g and b.
                             Color c = m->GetColor();
                             c.a = a;
                             m->SetColor(c);
                           },
                           alpha, duration)
      .ForTarget(static_cast<const void*>(m.get()));
}

TweenHandle TweenMaterialColor(MeshRenderer* renderer, Color to, float duration) {
  return TweenValue<Color>([renderer] { return renderer->GetMaterial()->GetColor(); },
                           [renderer](Color c) { renderer->GetMaterial()->SetColor(c); }, to, duration)
      .ForTarget(static_cast<const Object*>(renderer));
}

TweenHandle TweenMaterialFade(MeshRenderer* renderer, float alpha, float duration) {
  return TweenValue<float>([renderer] { return renderer->GetMaterial()->GetColor().a; },
                           [renderer](float a) {
                             Material* m = renderer->GetMaterial();
                             Color c = m->GetColor();
                             c.a = a;
                             m->SetColor(c);
                           },
                           alpha, duration)
      .ForTarget(static_cast<const Object*>(renderer));
}

}  // namespace engine
