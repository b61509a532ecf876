#pragma once
// RectTransform: the transform of a UI element. Besides position, rotation and
// scale it holds a rectangle laid out in its parent's rectangle: anchors (a
// box inside the parent as fractions of its size), a pivot (the point of the
// rectangle that sits at the transform's position, as fractions of its size),
// the anchored position (the pivot's offset from the anchors' reference point)
// and the size delta (the size beyond the anchor box).
//
// The anchored position and the anchors are the truth; the local position's
// x and y follow from them and from the parent's rectangle. Code that moves
// the local or world position directly (a position tween) is heard, and the
// anchored position is taken from where the element now stands.
//
// Installed with GameObject::ReplaceTransform<RectTransform>(). Under a
// screen-space canvas, world space is screen pixels (origin bottom left).
#include "engine/core/math.h"
#include "engine/core/transform.h"

namespace engine {

class GameObject;
template <class T>
class TypeInfo;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: the bottom-left corner

  Vector2 Min() const { return {x, y}; }
  Vector2 Max() const { return {x + width, y + height}; }
  Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vector2 Size() const { return {width, height}; }
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

class RectTransform : public Transform {
 public:
  static void Reflect(TypeInfo<RectTransform>& t);

  RectTransform();

  // The object's rect transform, installed in place of a plain transform if
  // it has none yet.
  static RectTransform* Ensure(GameObject* go);

  Vector2 AnchorMin() const { return _anchorMin; }
  void SetAnchorMin(Vector2 v);
  Vector2 AnchorMax() const { return _anchorMax; }
  void SetAnchorMax(Vector2 v);
  // Both at once, so the box never passes through a state in between.
  void SetAnchors(Vector2 min, Vector2 max);
  Vector2 Pivot() const { return _pivot; }
  void SetPivot(Vector2 v);
  Vector2 AnchoredPosition() const { return _anchoredPosition; }
  void SetAnchoredPosition(Vector2 v);
  Vector2 SizeDelta() const { return _sizeDelta; }
  void SetSizeDelta(Vector2 v);
  // Offsets of the rectangle's corners from the anchor box's corners.
  Vector2 OffsetMin() const;
  void SetOffsetMin(Vector2 v);
  Vector2 OffsetMax() const;
  void SetOffsetMax(Vector2 v);
  // Sets the size along one axis whatever the anchors (0 = x, 1 = y).
  void SetSizeWithCurrentAnchors(int axis, float size);

  // The rectangle in the element's own space (the pivot at the origin).
  Rect GetRect() const { return _rect; }
  // The rectangle's corners in world space (screen pixels under an overlay
  // canvas): bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(Vector3 out[4]) const;
  void GetLocalCorners(Vector3 out[4]) const;
  // The axis-aligned box around the world corners.
  Rect WorldRect() const;
  // Whether a world-space point (z ignored) lies inside the rectangle, as
  // drawn: rotation and scale included.
  bool ContainsWorldPoint(Vector2 p) const;

  // Lays this element and its children out again from the parent's
  // rectangle. Setters do this themselves; the canvas calls it when the
  // screen changes.
  void UpdateLayout();

 protected:
  void OnTransformChanged() override;
  void OnParentChanged() override;

 private:
  friend class Canvas;
  Rect ParentRect() const;
  Vector2 AnchorReference(const Rect& parent) const;
  // Recomputes the rectangle and writes the local position; children follow
  // when the size or the pivot moved.
  void Relayout(bool forceChildren);
  void WriteLocalPosition(Vector2 xy);

  Vector2 _anchorMin{0.5f, 0.5f};
  Vector2 _anchorMax{0.5f, 0.5f};
  Vector2 _pivot{0.5f, 0.5f};
  Vector2 _anchoredPosition{0, 0};
  Vector2 _sizeDelta{100, 100};
  Rect _rect{-50, -50, 100, 100};
  // The local position this class wrote last; anything else came from code
  // that moved the transform directly.
  Vector3 _written{0, 0, 0};
  bool _hasWritten = false;
  bool _writing = false;
  // World corners as of a transform version and rectangle: raycasts ask for
  // them far more often than elements move.
  void UpdateCornerCache() const;
  mutable std::uint64_t _cornersVersion = 0;
  mutable Rect _cornersRect;
  mutable Vector3 _corners[4];
  mutable Rect _cornersBox;
};

}  // namespace engine
