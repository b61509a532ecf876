/*
 * Turns pointer events into a press with a scale animation. isPressed and isTargeted carry the
 * state from one event to the next, and a release counts only when both are set.
 */
#include "game/screens/vtx_button.h"

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/tween/transform_tweens.h"

namespace game {

void VtxButton::Reflect(engine::TypeInfo<VtxButton>& t) { t.Base<engine::Button>(); }

void VtxButton::OnPointerDown(engine::PointerEventData& e) {
  engine::Button::OnPointerDown(e);
  if (!Interactable()) return;
  isPressed = true;
  engine::Transform* t = GetTransform();
  // An earlier scale tween still running would fight the new one over the same value.
  engine::KillTweens(t);
  engine::TweenScale(t, engine::Vector3::One() * PressedScale, ScaleSeconds);
}

void VtxButton::OnPointerUp(engine::PointerEventData& e) {
  engine::Button::OnPointerUp(e);
  // If Press leads to OnDisable, isPressed is already cleared and EndInteraction starts no tween.
  if (isPressed && isTargeted) {
    Press();
    EndInteraction();
  }
}

void VtxButton::OnPointerEnter(engine::PointerEventData& e) {
  engine::Button::OnPointerEnter(e);
  isTargeted = true;
}

void VtxButton::OnPointerExit(engine::PointerEventData& e) {
  engine::Button::OnPointerExit(e);
  // Leaving cancels the press for good: coming back sets isTargeted again but not isPressed.
  isTargeted = false;
  EndInteraction();
}

void VtxButton::OnDisable() {
  engine::Button::OnDisable();
  // A button hidden mid-press comes back at its own size.
  isPressed = false;
  isTargeted = false;
  engine::KillTweens(GetTransform());
  GetTransform()->SetLocalScale(engine::Vector3::One());
}

void VtxButton::EndInteraction() {
  if (!isPressed) return;
  isPressed = false;
  engine::Transform* t = GetTransform();
  engine::KillTweens(t);
  engine::TweenScale(t, engine::Vector3::One(), ScaleSeconds);
}

}  // namespace game
