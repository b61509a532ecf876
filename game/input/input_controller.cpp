/*
 * A drag passes two gates here: DragStep sets _joystickEnabled once the finger has moved far
 * enough, and a coroutine started in OnBeginDrag waits for that flag before it raises DragBegin.
 * Because the coroutine looks at the flag between frames, the first Dragging can come before
 * DragBegin. If input is off when the wait ends, the event is kept in _cachedEvent for a later
 * DragStep to announce. _isPressed is tracked whether input is on or off, so Toggle can tell that
 * a finger is down and pick the drag up again.
 */
#include "game/input/input_controller.h"

#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "framework/runtime/coroutine_controller.h"

namespace game {

void InputController::Reflect(engine::TypeInfo<InputController>& type) {
  type.Field("InputType", &InputController::Type);
  type.Field("_raycastCatcher", &InputController::_raycastCatcher);
  type.Field("_multiTouchEnabled", &InputController::_multiTouchEnabled);
}

void InputController::OnAwake() { engine::Input::SetMultiTouchEnabled(_multiTouchEnabled); }

void InputController::Start() {
  _joystickEnabled = false;
  _idle = false;
  _halfScreen = {engine::Screen::Width() * 0.5f, engine::Screen::Height() * 0.5f};
}

engine::Camera* InputController::MainCamera() {
  if (!_mainCamera) _mainCamera = engine::Camera::Main();
  return _mainCamera.Get();
}

void InputController::SetCatcherVisible(bool visible) {
  if (_raycastCatcher) _raycastCatcher->GetGameObject()->SetActive(visible);
}

void InputController::OnPointerDown(engine::PointerEventData& e) {
  // PointerDown listeners run before _isPressed is set, Pressed listeners after it.
  if (_active) PointerDown.Raise(e.PressPosition());
  _isPressed = true;
  Pressed.Raise(true);
}

void InputController::OnPointerUp(engine::PointerEventData&) {
  if (_active) PointerUp.Raise();
  // A release must end the wait, or a later drag past the threshold could complete it and announce
  // this press.
  if (vtx::CoroutineController::IsCoroutineRunning(WaitJoystickCoroutineKey))
    vtx::CoroutineController::StopCoroutine(WaitJoystickCoroutineKey);
  _isPressed = false;
  Pressed.Raise(false);
  _cachedEvent.reset();
}

engine::Routine InputController::WaitForJoystick() {
  // Runs on the coroutine worker, which may outlive this component.
  engine::Ptr<InputController> self(this);
  while (self && !self->_joystickEnabled) co_yield nullptr;
}

void InputController::OnBeginDrag(engine::PointerEventData& e) {
  _dragStart = e.Position();
  // The routine outlives this callback: it finishes frames later, with a copy
  // of the event as it was when the drag began.
  auto event = std::make_shared<engine::PointerEventData>(e);
  engine::Ptr<InputController> self(this);
  vtx::CoroutineController::StartCoroutine(WaitForJoystick(), WaitJoystickCoroutineKey, true,
                                           [self, event](bool isStopped) {
                                             if (isStopped || !self) return;
                                             self->_idle = false;
                                             // A drag begun while input is off still waits for the
                                             // threshold; its begin is then held for DragStep
                                             // instead of raised.
                                             if (self->_active) {
                                               DragBegin.Raise({event->PressPosition().x, event->PressPosition().y, 0});
                                               self->_lastBeginEvent = event;
                                             } else {
                                               self->_cachedEvent = event;
                                             }
                                           });
}

void InputController::OnDrag(engine::PointerEventData& e) { DragStep(e); }

void InputController::DragStep(engine::PointerEventData& e) {
  if (!_joystickEnabled) {
    // The threshold is in inches: at 400 dpi, 0.005 gives 2 px, and exactly 2 px does not pass.
    // The flag then holds until OnEndDrag or Toggle, so moving back does not end the drag.
    float distance = engine::Vector2::Distance(e.Position(), e.PressPosition());
    if (distance > engine::Screen::Dpi() * InitialInputTreshold()) _joystickEnabled = true;
  }
  engine::Vector2 d = CalculateInputDirection(e);
  if (Type == InputType::ScaledScreenSpace) {
    ScaledDragging.Raise({d.x, d.y, 0});
    return;
  }
  if (Type == InputType::ScreenSpace || _joystickEnabled) {
    float yaw = MainCamera() ? MainCamera()->GetTransform()->EulerAngles().y : 0.0f;
    // Screen up becomes world forward, turned by the camera's yaw: at 90 degrees, a direction of
    // (1, 0) gives (0, 0, -1).
    engine::Vector3 world = engine::Quaternion::AngleAxis(yaw, engine::Vector3::Up()) * engine::Vector3{d.x, 0, d.y};
    if (_active) {
      if (_cachedEvent) {
        DragBegin.Raise({_cachedEvent->PressPosition().x, _cachedEvent->PressPosition().y, 0});
        _cachedEvent.reset();
      }
      Dragging.Raise(e.Position(), e.Delta());
      DragInProgress.Raise(world, {d.x, d.y, 0});
    }
  }
}

// LocalJoystick and ScreenSpace give pixels, ScaledScreenSpace a fraction of the screen: x = 270
// on a width of 1080 gives 0.25.
engine::Vector2 InputController::CalculateInputDirection(const engine::PointerEventData& e) const {
  switch (Type) {
    case InputType::LocalJoystick: return e.Position() - e.PressPosition();
    case InputType::ScreenSpace: return e.Position() - _halfScreen;
    case InputType::ScaledScreenSpace:
      return {e.Position().x / static_cast<float>(engine::Screen::Width()),
              e.Position().y / static_cast<float>(engine::Screen::Height())};
  }
  return e.Position();
}

void InputController::OnEndDrag(engine::PointerEventData& e) {
  _joystickEnabled = false;
  _idle = true;
  if (_active)
    DragEnd.Raise(e);
  else
    _cachedEvent.reset();
}

void InputController::Toggle(bool on) {
  _joystickEnabled = false;
  _active = on;
  SetCatcherVisible(on);
  if (on && _isPressed) {
    engine::EventSystem* system = engine::EventSystem::CurrentIn(*GetGameObject()->GetWorld());
    if (_lastBeginEvent) {
      // The drag goes on from where the finger is now, not from where it was
      // when the drag began: the event is the pointer's present state.
      engine::PointerEventData present = *_lastBeginEvent;
      // With no event system or no such pointer, the copy keeps the state from the drag's begin.
      if (const engine::PointerEventData* live = system ? system->PointerData(present.PointerId()) : nullptr) {
        present.SetPosition(live->Position());
        present.SetPressPosition(live->PressPosition());
        present.SetDelta(live->Delta());
      }
      DragStep(present);
    }
    // Set after the replay, so that a later OnDrag finds it and raises DragBegin ahead of its own
    // events.
    _cachedEvent = std::make_shared<engine::PointerEventData>(system);
  }
  // A wait from before the switch could see the flag that DragStep may just have set, and raise a
  // second DragBegin.
  if (vtx::CoroutineController::IsCoroutineRunning(WaitJoystickCoroutineKey))
    vtx::CoroutineController::StopCoroutine(WaitJoystickCoroutineKey);
}

// Leaves input off until Toggle(true), and raises Pressed(false) even when no finger was down.
void InputController::Reset() {
  _isPressed = false;
  Pressed.Raise(false);
  Toggle(false);
}

}  // namespace game
