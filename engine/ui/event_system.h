#pragma once
// EventSystem: turns pointer events into the UI's callbacks. Per pointer:
//  - down: the raycast's topmost graphic is hit; the pointer enters it; the
//    first down handler upwards from it gets OnPointerDown and becomes the
//    pressed object (else the first click handler does, silently); the first
//    drag handler upwards is remembered for a drag;
//  - move: enter and exit follow the hit; once the pointer is at least the
//    drag threshold (pixels) from where it went down, the drag handler gets
//    OnBeginDrag (a press on another object is released then and cannot
//    click), and from then on OnDrag for every move;
//  - up: the pressed object gets OnPointerUp, and OnPointerClick when the
//    click handler over the release point is the pressed one; a drag gets
//    OnDrop on the hit and OnEndDrag; the pointer exits everything (a finger
//    leaves the screen).
// With multi-touch off (Input::MultiTouchEnabled), only the first pointer
// down counts until it is released.
//
// Raycasts hit the raycast-target graphics of every enabled canvas, by
// canvas sorting order, then hierarchy order (later siblings on top); a
// point outside a mask does not hit anything below the mask; inactive objects
// and disabled graphics are never hit.
#include <map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/pointer_input.h"

namespace engine {

template <class T>
class TypeInfo;

class Graphic;
class World;

struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  int sortingOrder = 0;
  int depth = 0;  // drawing order across all canvases; higher is on top
  Vector2 screenPosition;
};

class EventSystem : public Behaviour {
 public:
  static void Reflect(TypeInfo<EventSystem>& t);

  // The last enabled event system of the current world (null if none).
  static EventSystem* Current();
  static EventSystem* CurrentIn(World& world);

  int PixelDragThreshold() const { return _dragThreshold; }
  void SetPixelDragThreshold(int pixels) { _dragThreshold = pixels < 0 ? 0 : pixels; }

  // Topmost first.
  void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out) const;
  GameObject* RaycastTop(Vector2 screenPoint) const;
  // Whether the pointer (any pointer for -1) is over a UI graphic.
  bool IsPointerOverGameObject(int pointerId = -1) const;
  // The state of a pointer that is down or hovering; null if none.
  const PointerEventData* PointerData(int pointerId) const;

  // Handles one event now (the UI calls these with the queued input).
  void Process(const PointerInput::Event& e);
  void PointerDown(int pointerId, Vector2 position) { Process({PointerInput::Phase::Down, pointerId, position}); }
  void PointerMove(int pointerId, Vector2 position) { Process({PointerInput::Phase::Move, pointerId, position}); }
  void PointerUp(int pointerId, Vector2 position) { Process({PointerInput::Phase::Up, pointerId, position}); }
  // Ends every press and drag (with their up and end-drag callbacks) and
  // forgets the pointers.
  void CancelAll();

  void OnEnable() override;
  void OnDisable() override;
  // A paused application has no fingers on it: presses and drags end (with
  // their up and end-drag callbacks, without a click).
  void OnApplicationPause(bool paused) override;

 private:
  void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& out, bool firstOnly) const;
  void HandleDown(PointerEventData& d);
  void HandleMove(PointerEventData& d);
  void HandleUp(PointerEventData& d);
  void UpdateEnterExit(PointerEventData& d, GameObject* newEnter);
  void ExitAll(PointerEventData& d);

  int _dragThreshold = 10;
  std::map<int, PointerEventData> _pointers;
  // With multi-touch off: the pointer that owns the screen, -1 when none.
  int _primary = -1;
  bool _hasPrimary = false;
};

}  // namespace engine
