/*
 * Derives an element's rectangle and local position from its anchors, pivot, anchored position and
 * size delta. The setters store their value and call Relayout, which reads the parent's rectangle,
 * stores this one, writes the local position and passes a change down to child rect transforms.
 * OnTransformChanged carries data the other way, turning a local position written elsewhere into
 * an anchored position; _writing and _written tell the two directions apart. The world-space
 * queries read corners cached by UpdateCornerCache.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace engine {
namespace {
// Positive when p lies left of the line from a to b, negative to its right, zero on it.
float Cross(Vector2 a, Vector2 b, Vector2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }
}  // namespace

RectTransform::RectTransform() = default;

RectTransform* RectTransform::Ensure(GameObject* go) {
  if (!go) return nullptr;
  if (auto* rt = dynamic_cast<RectTransform*>(go->GetTransform())) return rt;
  return go->ReplaceTransform<RectTransform>();
}

void RectTransform::SetAnchorMin(Vector2 v) {
  _anchorMin = v;
  Relayout(false);
}
void RectTransform::SetAnchorMax(Vector2 v) {
  _anchorMax = v;
  Relayout(false);
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  _anchorMin = min;
  _anchorMax = max;
  Relayout(false);
}
void RectTransform::SetPivot(Vector2 v) {
  // The anchored position stays: the rectangle moves around the pivot.
  _pivot = v;
  Relayout(true);
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
  _anchoredPosition = v;
  Relayout(false);
}
void RectTransform::SetSizeDelta(Vector2 v) {
  _sizeDelta = v;
  Relayout(false);
}

Vector2 RectTransform::OffsetMin() const { return _anchoredPosition - Vector2::Scale(_sizeDelta, _pivot); }
Vector2 RectTransform::OffsetMax() const {
  return _anchoredPosition + Vector2::Scale(_sizeDelta, Vector2::One() - _pivot);
}
// Moves the lower corner and leaves OffsetMax where it was. With pivot 0.5, size delta 100 and
// position 0, the offset is -50; setting -30 gives size delta 80 and position 10, so the upper
// offset is still 10 + 40 = 50.
void RectTransform::SetOffsetMin(Vector2 v) {
  Vector2 offset = v - OffsetMin();
  _sizeDelta -= offset;
  _anchoredPosition += Vector2::Scale(offset, Vector2::One() - _pivot);
  Relayout(false);
}
void RectTransform::SetOffsetMax(Vector2 v) {
  Vector2 offset = v - OffsetMax();
  _sizeDelta += offset;
  _anchoredPosition += Vector2::Scale(offset, _pivot);
  Relayout(false);
}

// Solves Relayout's size formula for the size delta: 500 units wide inside a stretched 1125-unit
// parent needs a delta of -625. An axis other than 0 is taken as y.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Rect parent = ParentRect();
  if (axis == 0) {
    _sizeDelta.x = size - parent.width * (_anchorMax.x - _anchorMin.x);
  } else {
    _sizeDelta.y = size - parent.height * (_anchorMax.y - _anchorMin.y);
  }
  Relayout(false);
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
  out[0] = {_rect.x, _rect.y, 0};
  out[1] = {_rect.x, _rect.y + _rect.height, 0};
  out[2] = {_rect.x + _rect.width, _rect.y + _rect.height, 0};
  out[3] = {_rect.x + _rect.width, _rect.y, 0};
}

void RectTransform::UpdateCornerCache() const {
  std::uint64_t version = Version();
  // The rectangle is compared as well as the version, because a resize that leaves the pivot in
  // place makes WriteLocalPosition return before it touches the transform.
  if (version == _cornersVersion && _rect == _cornersRect) return;
  GetLocalCorners(_corners);
  const Matrix4x4& m = LocalToWorldMatrix();
  for (auto& c : _corners) c = m.MultiplyPoint3x4(c);
  float x0 = _corners[0].x, x1 = _corners[0].x, y0 = _corners[0].y, y1 = _corners[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, _corners[i].x);
    x1 = std::max(x1, _corners[i].x);
    y0 = std::min(y0, _corners[i].y);
    y1 = std::max(y1, _corners[i].y);
  }
  _cornersBox = {x0, y0, x1 - x0, y1 - y0};
  _cornersVersion = version;
  _cornersRect = _rect;
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  UpdateCornerCache();
  for (int i = 0; i < 4; ++i) out[i] = _corners[i];
}

Rect RectTransform::WorldRect() const {
  UpdateCornerCache();
  return _cornersBox;
}

bool RectTransform::ContainsWorldPoint(Vector2 p) const {
  UpdateCornerCache();
  if (!_cornersBox.Contains(p)) return false;
  Vector2 c[4];
  for (int i = 0; i < 4; ++i) c[i] = {_corners[i].x, _corners[i].y};
  // Inside a convex quad: on the same side of every edge, whichever way it
  // winds (a negative scale mirrors it).
  bool anyPos = false, anyNeg = false;
  // A point exactly on an edge gives zero there and sets neither flag, so the border counts as
  // inside.
  for (int i = 0; i < 4; ++i) {
    float s = Cross(c[i], c[(i + 1) % 4], p);
    if (s > 0) anyPos = true;
    if (s < 0) anyNeg = true;
  }
  if (anyPos && anyNeg) return false;
  // A rectangle of no area holds nothing.
  return std::abs(Cross(c[0], c[1], c[2])) > 0;
}

void RectTransform::UpdateLayout() { Relayout(true); }

// Under a parent that is not a RectTransform the rectangle is empty: the anchors collapse onto the
// parent's origin and the size is the size delta alone.
Rect RectTransform::ParentRect() const {
  if (auto* p = dynamic_cast<const RectTransform*>(Parent())) return p->_rect;
  return {};
}

// The point of the anchor box picked by the pivot. In a parent spanning -100 to 100, anchors 0 and
// 1 with pivot 0.5 give 0.
Vector2 RectTransform::AnchorReference(const Rect& parent) const {
  Vector2 aMin = parent.Min() + Vector2::Scale(_anchorMin, parent.Size());
  Vector2 aMax = parent.Min() + Vector2::Scale(_anchorMax, parent.Size());
  return aMin + Vector2::Scale(aMax - aMin, _pivot);
}

void RectTransform::Relayout(bool forceChildren) {
  Rect parent = ParentRect();
  Vector2 size = Vector2::Scale(_anchorMax - _anchorMin, parent.Size()) + _sizeDelta;
  Rect r{-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
  bool changed = !(r == _rect);
  // Stored before the children are visited, since they read it through ParentRect. They are called
  // unforced, so the walk ends at elements whose own rectangle stays the same.
  _rect = r;
  if (GetGameObject()) WriteLocalPosition(AnchorReference(parent) + _anchoredPosition);
  if (changed || forceChildren) {
    for (Transform* c : Children())
      if (auto* rc = dynamic_cast<RectTransform*>(c)) rc->Relayout(false);
  }
}

void RectTransform::WriteLocalPosition(Vector2 xy) {
  Vector3 lp = LocalPosition();
  lp.x = xy.x;
  lp.y = xy.y;
  // Recorded before the write, with _writing set around it, so that OnTransformChanged does not
  // take this class's own move for an outside one.
  _written = lp;
  _hasWritten = true;
  if (lp == LocalPosition()) return;
  _writing = true;
  SetLocalPosition(lp);
  _writing = false;
}

void RectTransform::OnTransformChanged() {
  if (_writing) return;
  Vector3 lp = LocalPosition();
  // x and y are where layout put them, so the anchored position stands and just z is noted.
  if (_hasWritten && lp.x == _written.x && lp.y == _written.y) {
    _written.z = lp.z;
    return;
  }
  // Moved from outside (a tween of the local or world position, a reparent
  // that kept the world position, the transform this one replaced): the
  // anchored position follows the element.
  Rect parent = ParentRect();
  Vector2 size = Vector2::Scale(_anchorMax - _anchorMin, parent.Size()) + _sizeDelta;
  Rect r{-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
  bool changed = !(r == _rect);
  _rect = r;
  // The inverse of the position written by Relayout. The rectangle was recomputed first because a
  // new parent may have another size.
  _anchoredPosition = Vector2{lp.x, lp.y} - AnchorReference(parent);
  _written = lp;
  _hasWritten = true;
  if (changed)
    for (Transform* c : Children())
      if (auto* rc = dynamic_cast<RectTransform*>(c)) rc->Relayout(false);
}

void RectTransform::OnParentChanged() {
  // Also called when only the sibling order changed: nothing to lay out then.
  Relayout(false);
}

}  // namespace engine
