#pragma once
// Button: clicks call its onClick (calls wired by scene data first, then the
// listeners added by code) while it is interactable. Its target graphic (the
// graphic on its own object unless configured) is tinted by state: normal,
// highlighted while the pointer is over it, pressed while it is held down
// over it, disabled while not interactable.
#include "engine/assets/data_event.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/ui/event_interfaces.h"

namespace engine {

template <class T>
class TypeInfo;

class Graphic;

class Button : public Behaviour,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler,
               public IPointerClickHandler {
 public:
  static void Reflect(TypeInfo<Button>& t);

  enum class State { Normal, Highlighted, Pressed, Disabled };

  DataEvent<>& OnClick() { return _onClick; }
  bool Interactable() const { return _interactable; }
  void SetInteractable(bool on);
  Graphic* TargetGraphic() const;
  void SetTargetGraphic(Graphic* g);

  Color NormalColor() const { return _normalColor; }
  void SetNormalColor(Color c) { _normalColor = c; ApplyTint(); }
  Color HighlightedColor() const { return _highlightedColor; }
  void SetHighlightedColor(Color c) { _highlightedColor = c; ApplyTint(); }
  Color PressedColor() const { return _pressedColor; }
  void SetPressedColor(Color c) { _pressedColor = c; ApplyTint(); }
  Color DisabledColor() const { return _disabledColor; }
  void SetDisabledColor(Color c) { _disabledColor = c; ApplyTint(); }

  State CurrentState() const;
  // Clicks the button as a pointer would (when interactable and active).
  void Press();

  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;

 private:
  void ApplyTint();

  bool _interactable = true;
  Ptr<Graphic> _targetGraphic;
  Color _normalColor = Color::White();
  Color _highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color _pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color _disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  DataEvent<> _onClick;
  bool _pointerInside = false;
  bool _pointerDown = false;
};

}  // namespace engine
