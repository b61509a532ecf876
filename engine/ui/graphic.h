#pragma once
// Graphic: the base of everything the UI draws (images, raw images, texts).
// A graphic has a colour, takes part in raycasts when it is a raycast target
// (whatever its alpha: an invisible full-screen image still catches touches),
// and is clipped by the masks above it when it is maskable.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/ui_draw_list.h"

namespace engine {

template <class T>
class TypeInfo;

class Canvas;
class RectTransform;

class Graphic : public Behaviour {
 public:
  static void Reflect(TypeInfo<Graphic>& t);

  Color GetColor() const { return _color; }
  void SetColor(Color c) { _color = c; }
  bool RaycastTarget() const { return _raycastTarget; }
  void SetRaycastTarget(bool on) { _raycastTarget = on; }
  bool Maskable() const { return _maskable; }
  void SetMaskable(bool on) { _maskable = on; }
  // A second colour multiplied in at drawing, owned by whoever tints the
  // graphic (a button's states), so that the graphic's own colour stays
  // the designer's.
  Color Tint() const { return _tint; }
  void SetTint(Color c) { _tint = c; }
  Color DrawColor() const { return _color * _tint; }

  RectTransform* GetRectTransform() const;
  // The nearest canvas above (or on) this object.
  Canvas* GetCanvas() const;

  // The quads of this graphic in screen pixels, without clipping.
  virtual void Populate(std::vector<UiQuad>& out);
  // Whether a screen point hits the graphic (its rectangle by default).
  virtual bool RaycastHit(Vector2 screenPoint) const;

  void Awake() override;
  ~Graphic() override;

 protected:
  Graphic() = default;
  // One quad over the rectangle (or a part of it, in local units) with the
  // given uvs.
  void AddRectQuad(std::vector<UiQuad>& out, float x0, float y0, float x1, float y1, Vector2 uv0, Vector2 uv1,
                   Color color, std::shared_ptr<Texture> texture) const;

 private:
  Color _color = Color::White();
  bool _raycastTarget = true;
  bool _maskable = true;
  Color _tint = Color::White();
  mutable RectTransform* _rectTransform = nullptr;  // the object's transform, once seen to be one
};

}  // namespace engine
