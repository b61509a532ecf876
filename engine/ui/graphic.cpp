/*
 * Ties a graphic to its rectangle and to the world's UiSystem: Awake registers it and the
 * destructor removes it. Populate works in local units, and AddRectQuad takes the corners through
 * the object's matrix.
 */
#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

// Casts again only when the object's transform is not the cached one, so a replaced transform is
// noticed. Null when the transform is not a RectTransform.
RectTransform* Graphic::GetRectTransform() const {
  Transform* t = GetTransform();
  if (static_cast<Transform*>(_rectTransform) != t) _rectTransform = dynamic_cast<RectTransform*>(t);
  return _rectTransform;
}

Canvas* Graphic::GetCanvas() const { return GetGameObject()->GetComponentInParent<Canvas>(); }

void Graphic::Awake() {
  RectTransform::Ensure(GetGameObject());
  if (World* w = GetGameObject()->GetWorld()) UiSystem::For(*w).AddGraphic(this);
}

Graphic::~Graphic() {
  // Find may return null, in which case there is nothing to unregister from.
  if (GameObject* go = GetGameObject(); go && go->GetWorld())
    if (UiSystem* ui = UiSystem::Find(*go->GetWorld())) ui->RemoveGraphic(this);
}

void Graphic::Populate(std::vector<UiQuad>& out) {
  RectTransform* rt = GetRectTransform();
  if (!rt) return;
  Rect r = rt->GetRect();
  AddRectQuad(out, r.x, r.y, r.x + r.width, r.y + r.height, {0, 0}, {1, 1}, DrawColor(), nullptr);
}

bool Graphic::RaycastHit(Vector2 screenPoint) const {
  RectTransform* rt = GetRectTransform();
  return rt && rt->ContainsWorldPoint(screenPoint);
}

void Graphic::AddRectQuad(std::vector<UiQuad>& out, float x0, float y0, float x1, float y1, Vector2 uv0, Vector2 uv1,
                          Color color, std::shared_ptr<Texture> texture) const {
  const Matrix4x4& m = GetTransform()->LocalToWorldMatrix();
  UiQuad q;
  // Bottom left, top left, top right, bottom right. The uvs below follow the same order, so change
  // both together.
  const Vector3 local[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
  for (int i = 0; i < 4; ++i) {
    Vector3 w = m.MultiplyPoint3x4(local[i]);
    q.position[i] = {w.x, w.y};
  }
  q.uv[0] = {uv0.x, uv0.y};
  q.uv[1] = {uv0.x, uv1.y};
  q.uv[2] = {uv1.x, uv1.y};
  q.uv[3] = {uv1.x, uv0.y};
  q.color = color;
  q.texture = std::move(texture);
  out.push_back(std::move(q));
}

}  // namespace engine
