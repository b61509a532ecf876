#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {
std::uint64_t g_enableSerial = 0;

Canvas* ParentCanvas(const Canvas* c) {
  Transform* p = c->GetTransform()->Parent();
  return p ? p->GetGameObject()->GetComponentInParent<Canvas>() : nullptr;
}
}  // namespace

Canvas::Canvas() = default;

Canvas::~Canvas() {
  // Normally OnDisable has already taken it out; a canvas destroyed without
  // its lifecycle (never awoken) must not be left behind either.
  if (GetGameObject() && GetGameObject()->GetWorld())
    if (UiSystem* ui = UiSystem::Find(*GetGameObject()->GetWorld())) ui->RemoveCanvas(this);
}

void Canvas::SetScaleMode(ScaleMode mode) {
  _scaleMode = mode;
  Refresh();
}
void Canvas::SetReferenceResolution(Vector2 resolution) {
  _referenceResolution = resolution;
  Refresh();
}
void Canvas::SetMatchWidthOrHeight(float match) {
  _matchWidthOrHeight = Mathf::Clamp01(match);
  Refresh();
}
void Canvas::SetConstantScaleFactor(float factor) {
  _constantScale = factor > 0 ? factor : 1;
  Refresh();
}

float Canvas::ComputeScale() const {
  if (_scaleMode == ScaleMode::ConstantPixelSize) return _constantScale;
  if (_referenceResolution.x <= 0 || _referenceResolution.y <= 0) return 1;
  // Blending the logarithms keeps a half-way match fair to both axes: the
  // factor of a screen twice as wide and half as high stays 1.
  float logW = std::log2(static_cast<float>(Screen::Width()) / _referenceResolution.x);
  float logH = std::log2(static_cast<float>(Screen::Height()) / _referenceResolution.y);
  return std::exp2(Mathf::LerpUnclamped(logW, logH, _matchWidthOrHeight));
}

float Canvas::ScaleFactor() const {
  if (const Canvas* parent = ParentCanvas(this)) return parent->ScaleFactor();
  return ComputeScale();
}

bool Canvas::PixelPerfect() const {
  if (const Canvas* parent = ParentCanvas(this)) return parent->PixelPerfect();
  return _pixelPerfect;
}

bool Canvas::IsDrawRoot() const { return _overrideSorting || ParentCanvas(this) == nullptr; }

Canvas* Canvas::RootCanvas() {
  Canvas* c = this;
  while (Canvas* p = ParentCanvas(c)) c = p;
  return c;
}

RectTransform* Canvas::GetRectTransform() const { return dynamic_cast<RectTransform*>(GetTransform()); }

void Canvas::Refresh() {
  if (!GetGameObject() || ParentCanvas(this)) return;
  RectTransform* rt = RectTransform::Ensure(GetGameObject());
  int w = Screen::Width(), h = Screen::Height();
  float s = ComputeScale();
  const SafeArea::Insets insets = SafeArea::Current();
  if (w == _fittedWidth && h == _fittedHeight && s == _fittedScale && insets == _fittedInsets) return;
  _fittedWidth = w;
  _fittedHeight = h;
  _fittedScale = s;
  _fittedInsets = insets;
  // World space under the canvas is screen pixels: the root covers the
  // screen's safe area (all of it but on a phone with a notch or a gesture
  // bar), centred, scaled from canvas units to pixels.
  const float safeWidth = std::max(0.0f, static_cast<float>(w) - insets.left - insets.right);
  const float safeHeight = std::max(0.0f, static_cast<float>(h) - insets.top - insets.bottom);
  rt->_anchorMin = rt->_anchorMax = {0, 0};
  rt->_pivot = {0.5f, 0.5f};
  rt->_sizeDelta = {safeWidth / s, safeHeight / s};
  rt->SetRotation(Quaternion::Identity());
  Vector3 parentScale = rt->Parent() ? rt->Parent()->LossyScale() : Vector3::One();
  rt->SetLocalScale({parentScale.x != 0 ? s / parentScale.x : s, parentScale.y != 0 ? s / parentScale.y : s, 1});
  rt->Relayout(true);
  rt->SetPosition({insets.left + safeWidth * 0.5f, insets.bottom + safeHeight * 0.5f, 0});
}

void Canvas::Awake() { RectTransform::Ensure(GetGameObject()); }

void Canvas::OnEnable() {
  _enableSerial = ++g_enableSerial;
  _fittedWidth = -1;
  if (World* w = GetGameObject()->GetWorld()) UiSystem::For(*w).AddCanvas(this);
  Refresh();
}

void Canvas::OnDisable() {
  if (World* w = GetGameObject()->GetWorld())
    if (UiSystem* ui = UiSystem::Find(*w)) ui->RemoveCanvas(this);
}

}  // namespace engine
