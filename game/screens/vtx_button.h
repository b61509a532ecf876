#pragma once
// VtxButton: a button that shrinks while it is held and clicks when it is
// let go over itself; let go elsewhere, it does nothing.
#include "engine/ui/button.h"

namespace game {

class VtxButton : public engine::Button {
 public:
  static void Reflect(engine::TypeInfo<VtxButton>& t);

  static constexpr float PressedScale = 0.9f;
  static constexpr float ScaleSeconds = 0.2f;

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnPointerEnter(engine::PointerEventData& e) override;
  void OnPointerExit(engine::PointerEventData& e) override;
  // The click comes from the release over the button only.
  void OnPointerClick(engine::PointerEventData&) override {}
  void OnDisable() override;

  bool IsTargeted() const { return isTargeted; }
  bool IsPressed() const { return isPressed; }

 private:
  void EndInteraction();

  bool isTargeted = false;
  bool isPressed = false;
};

}  // namespace game
