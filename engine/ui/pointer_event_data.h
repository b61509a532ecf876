#pragma once
// What a pointer callback is told: which pointer, where it is and where it
// went down (screen pixels, origin bottom left), how far it moved since the
// last event, and the objects it pressed, drags and hovers.
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class EventSystem;

class PointerEventData {
 public:
  // Of the given event system; the current one by default (may be null).
  PointerEventData();
  explicit PointerEventData(EventSystem* system);

  EventSystem* GetEventSystem() const { return _system; }
  int PointerId() const { return _pointerId; }
  void SetPointerId(int id) { _pointerId = id; }
  Vector2 Position() const { return _position; }
  void SetPosition(Vector2 p) { _position = p; }
  Vector2 PressPosition() const { return _pressPosition; }
  void SetPressPosition(Vector2 p) { _pressPosition = p; }
  Vector2 Delta() const { return _delta; }
  void SetDelta(Vector2 d) { _delta = d; }

  // The object hit by the raycast of this event.
  GameObject* PointerCurrentRaycast() const { return _currentRaycast.Get(); }
  void SetPointerCurrentRaycast(GameObject* go) { _currentRaycast = go; }
  // The object that took the press (a down handler, else a click handler).
  GameObject* PointerPress() const { return _press.Get(); }
  void SetPointerPress(GameObject* go) { _press = go; }
  // The object hit when the pointer went down, handler or not.
  GameObject* RawPointerPress() const { return _rawPress.Get(); }
  void SetRawPointerPress(GameObject* go) { _rawPress = go; }
  GameObject* PointerDrag() const { return _drag.Get(); }
  void SetPointerDrag(GameObject* go) { _drag = go; }
  GameObject* PointerEnter() const { return _enter.Get(); }
  void SetPointerEnter(GameObject* go) { _enter = go; }

  bool Dragging() const { return _dragging; }
  void SetDragging(bool on) { _dragging = on; }
  bool EligibleForClick() const { return _eligibleForClick; }
  void SetEligibleForClick(bool on) { _eligibleForClick = on; }
  bool IsPressed() const { return _pressed; }
  void SetPressed(bool on) { _pressed = on; }
  bool IsPointerMoving() const { return _delta.SqrMagnitude() > 0; }
  int ClickCount() const { return _clickCount; }
  void SetClickCount(int n) { _clickCount = n; }

  // A handler may mark the event as used; the system does not read it.
  bool Used() const { return _used; }
  void Use() { _used = true; }
  void Reset() { _used = false; }

 private:
  EventSystem* _system = nullptr;
  int _pointerId = 0;
  Vector2 _position, _pressPosition, _delta;
  Ptr<GameObject> _currentRaycast, _press, _rawPress, _drag, _enter;
  bool _dragging = false;
  bool _eligibleForClick = false;
  bool _pressed = false;
  int _clickCount = 0;
  bool _used = false;
};

}  // namespace engine
