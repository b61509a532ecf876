/*
 * Turns pointer callbacks into two flags, derives one state from them and from interactability,
 * and pushes that state's colour to the target graphic as a tint. Setters and handlers re-apply
 * the tint at once, so nothing polls per frame. Pointer clicks and clicks from code pass the same
 * gate in Press().
 */
#include "engine/ui/button.h"

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace engine {

void Button::SetInteractable(bool on) {
  _interactable = on;
  ApplyTint();
}

Graphic* Button::TargetGraphic() const {
  if (Graphic* g = _targetGraphic.Get()) return g;
  return GetGameObject() ? GetGameObject()->GetComponent<Graphic>() : nullptr;
}

void Button::SetTargetGraphic(Graphic* g) {
  // Resets the outgoing graphic to the neutral tint, or it would keep this button's last state
  // colour.
  if (Graphic* old = TargetGraphic(); old && old != g) old->SetTint(Color::White());
  _targetGraphic = g;
  ApplyTint();
}

Button::State Button::CurrentState() const {
  // Disabled wins over both pointer flags; held but slid off falls through to Normal.
  if (!_interactable) return State::Disabled;
  if (_pointerDown && _pointerInside) return State::Pressed;
  if (_pointerInside) return State::Highlighted;
  return State::Normal;
}

void Button::ApplyTint() {
  Graphic* g = TargetGraphic();
  if (!g) return;
  switch (CurrentState()) {
    case State::Normal: g->SetTint(_normalColor); break;
    case State::Highlighted: g->SetTint(_highlightedColor); break;
    case State::Pressed: g->SetTint(_pressedColor); break;
    case State::Disabled: g->SetTint(_disabledColor); break;
  }
}

void Button::Press() {
  if (!IsActiveAndEnabled() || !_interactable) return;
  _onClick.Invoke();
}

void Button::OnEnable() { ApplyTint(); }

void Button::OnDisable() {
  _pointerDown = false;
  _pointerInside = false;
  // Set directly, since ApplyTint() would pick the disabled colour for a non-interactable button.
  if (Graphic* g = TargetGraphic()) g->SetTint(_normalColor);
}

void Button::OnPointerDown(PointerEventData&) {
  _pointerDown = true;
  ApplyTint();
}
void Button::OnPointerUp(PointerEventData&) {
  _pointerDown = false;
  ApplyTint();
}
void Button::OnPointerEnter(PointerEventData&) {
  _pointerInside = true;
  ApplyTint();
}
void Button::OnPointerExit(PointerEventData&) {
  _pointerInside = false;
  ApplyTint();
}
void Button::OnPointerClick(PointerEventData&) { Press(); }

}  // namespace engine
