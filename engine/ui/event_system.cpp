/*
 * Turns raw pointer events into callbacks on UI objects. Process() keeps one PointerEventData per
 * pointer id and passes it to the down, move or up step, which raycasts the collected UI items and
 * sends events through ExecuteEvents. The press and drag objects chosen on the way down stay in
 * that record, so later moves and the release reach them wherever the pointer has gone. An up
 * without a press is ignored. Enabled systems of all worlds share one list, searched by world.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_interfaces.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {
// Kept in the order of enabling, which CurrentIn() depends on. The list is built on first use.
std::vector<EventSystem*>& EnabledSystems() {
  static std::vector<EventSystem*> systems;
  return systems;
}

GameObject* ParentObject(GameObject* go) {
  Transform* p = go ? go->GetTransform()->Parent() : nullptr;
  return p ? p->GetGameObject() : nullptr;
}

bool IsAncestorOrSelf(GameObject* ancestor, GameObject* go) {
  for (GameObject* g = go; g; g = ParentObject(g))
    if (g == ancestor) return true;
  return false;
}
}  // namespace

PointerEventData::PointerEventData() : PointerEventData(EventSystem::Current()) {}
PointerEventData::PointerEventData(EventSystem* system) : _system(system) {}

EventSystem* EventSystem::Current() {
  World* w = World::Current();
  return w ? CurrentIn(*w) : nullptr;
}

EventSystem* EventSystem::CurrentIn(World& world) {
  auto& list = EnabledSystems();
  // Searches from the back, so the system enabled last in this world wins; when it is disabled,
  // the one before it becomes current again.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->GetGameObject()->GetWorld() == &world) return *it;
  return nullptr;
}

void EventSystem::OnEnable() {
  EnabledSystems().push_back(this);
  UiSystem::For(*GetGameObject()->GetWorld());
}

void EventSystem::OnDisable() {
  auto& list = EnabledSystems();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Objects may be on their way out with us: forget the pointers quietly.
  _pointers.clear();
  _hasPrimary = false;
}

// Unlike OnDisable(), this tells the handlers: a held button gets its up and exit and does not
// stay tinted as pressed.
void EventSystem::OnApplicationPause(bool paused) {
  if (paused) CancelAll();
}

void EventSystem::RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out) const {
  Raycast(screenPoint, out, false);
}

void EventSystem::Raycast(Vector2 screenPoint, std::vector<RaycastResult>& out, bool firstOnly) const {
  out.clear();
  UiSystem* ui = UiSystem::Find(*GetGameObject()->GetWorld());
  if (!ui) return;
  static thread_local std::vector<UiSystem::Item> items;
  ui->Collect(items);
  // Goes from the last item to the first, so the greatest depth comes out first and firstOnly can
  // stop at the top hit. Testing i before the decrement keeps the unsigned index from wrapping:
  // three items give 2, 1, 0, and an empty list gives none.
  for (std::size_t i = items.size(); i-- > 0;) {
    const UiSystem::Item& item = items[i];
    Graphic* g = item.graphic;
    if (!g->RaycastTarget()) continue;
    // A point outside the item's clip misses it, even where the graphic itself would cover the
    // point.
    if (item.rayClip && !item.rayClip->Contains(screenPoint)) continue;
    if (!g->RaycastHit(screenPoint)) continue;
    RaycastResult r;
    r.gameObject = g->GetGameObject();
    r.graphic = g;
    r.sortingOrder = item.canvas->SortingOrder();
    r.depth = static_cast<int>(i);
    r.screenPosition = screenPoint;
    out.push_back(r);
    if (firstOnly) return;
  }
}

GameObject* EventSystem::RaycastTop(Vector2 screenPoint) const {
  static thread_local std::vector<RaycastResult> results;
  Raycast(screenPoint, results, true);
  return results.empty() ? nullptr : results.front().gameObject;
}

// An id of -1 matches any pointer. A released pointer stops counting, as its record is erased,
// until another move creates a new one.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  for (const auto& [id, d] : _pointers)
    if ((pointerId == -1 || id == pointerId) && d.PointerEnter()) return true;
  return false;
}

const PointerEventData* EventSystem::PointerData(int pointerId) const {
  auto it = _pointers.find(pointerId);
  return it == _pointers.end() ? nullptr : &it->second;
}

void EventSystem::Process(const PointerInput::Event& e) {
  if (!IsActiveAndEnabled()) return;
  // One finger owns the screen while multi-touch is off.
  if (!Input::MultiTouchEnabled() && _hasPrimary && _primary != e.pointerId) return;
  auto it = _pointers.find(e.pointerId);
  switch (e.phase) {
    case PointerInput::Phase::Down: {
      if (it != _pointers.end() && it->second.IsPressed()) {
        // The release was lost (the window lost the mouse, say): end that
        // press here rather than leave the pointer stuck down for good.
        Process({PointerInput::Phase::Up, e.pointerId, e.position});
        // The nested Up erased the record, which invalidates the iterator, so it is looked up
        // again.
        it = _pointers.find(e.pointerId);
      }
      // A mouse that hovered already has a record; a new touch gets its record here.
      if (it == _pointers.end()) it = _pointers.emplace(e.pointerId, PointerEventData(this)).first;
      it->second.SetPointerId(e.pointerId);
      it->second.SetPosition(e.position);
      _primary = e.pointerId;
      _hasPrimary = true;
      HandleDown(it->second);
      break;
    }
    case PointerInput::Phase::Move: {
      if (it == _pointers.end()) {
        // A pointer that hovers (the mouse with no button down).
        it = _pointers.emplace(e.pointerId, PointerEventData(this)).first;
        it->second.SetPointerId(e.pointerId);
        it->second.SetPosition(e.position);
      }
      // Must come before the position is overwritten. A move from (10, 10) to (14, 7) gives (4,
      // -3); a record created just above gives zero.
      it->second.SetDelta(e.position - it->second.Position());
      it->second.SetPosition(e.position);
      HandleMove(it->second);
      break;
    }
    case PointerInput::Phase::Up: {
      // Also covers a finger lifted after CancelAll() has ended its press: the record is gone, so
      // nothing is sent twice.
      if (it == _pointers.end() || !it->second.IsPressed()) return;
      it->second.SetDelta(e.position - it->second.Position());
      it->second.SetPosition(e.position);
      HandleUp(it->second);
      _pointers.erase(e.pointerId);
      // Only the owner's release frees the screen for other pointers.
      if (_primary == e.pointerId) _hasPrimary = false;
      break;
    }
  }
}

void EventSystem::HandleDown(PointerEventData& d) {
  d.Reset();
  d.SetDelta({0, 0});
  d.SetPressPosition(d.Position());
  d.SetPressed(true);
  d.SetEligibleForClick(true);
  d.SetDragging(false);
  GameObject* hit = RaycastTop(d.Position());
  d.SetPointerCurrentRaycast(hit);
  UpdateEnterExit(d, hit);

  GameObject* press =
      ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
  // With no down handler above the hit, the nearest click handler becomes the press object, so a
  // component that handles only clicks still works.
  if (!press) press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
  d.SetPointerPress(press);
  d.SetRawPointerPress(hit);
  // Looked up separately from the press object: for a button inside a draggable list, the press is
  // the button and the drag is the list.
  GameObject* drag = ExecuteEvents::GetEventHandler<IDragHandler>(hit);
  d.SetPointerDrag(drag);
  if (drag)
    ExecuteEvents::Execute<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
}

void EventSystem::HandleMove(PointerEventData& d) {
  GameObject* hit = RaycastTop(d.Position());
  d.SetPointerCurrentRaycast(hit);
  UpdateEnterExit(d, hit);
  // A hovering pointer needs only enter and exit; dragging requires a press.
  if (!d.IsPressed()) return;
  GameObject* drag = d.PointerDrag();
  if (!drag) return;
  if (!d.Dragging()) {
    float threshold = static_cast<float>(_dragThreshold);
    // Compares squares to avoid a root. With a threshold of 10, a slide of (6, 8) gives 100, which
    // is not below 100, so the drag starts.
    if ((d.Position() - d.PressPosition()).SqrMagnitude() < threshold * threshold) return;
    ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
    d.SetDragging(true);
    // A drag takes the pointer from whatever else was pressed: that press is
    // released and will not click.
    if (GameObject* press = d.PointerPress(); press && press != drag) {
      ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
      d.SetEligibleForClick(false);
      // With the press forgotten, HandleUp() cannot send that object a second up. When press and
      // drag are the same object, the press is kept and can still click.
      d.SetPointerPress(nullptr);
      d.SetRawPointerPress(nullptr);
    }
  }
  // The move that begins a drag also delivers the first OnDrag.
  if (d.Dragging() && d.PointerDrag())
    ExecuteEvents::Execute<IDragHandler>(d.PointerDrag(), [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::HandleUp(PointerEventData& d) {
  GameObject* hit = RaycastTop(d.Position());
  d.SetPointerCurrentRaycast(hit);
  GameObject* press = d.PointerPress();
  if (press) ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  // The hit may differ from the pressed object: releasing over a label inside a button resolves
  // upwards to the button, so the click still counts.
  GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
  if (press && press == clickHandler && d.EligibleForClick()) {
    d.SetClickCount(d.ClickCount() + 1);
    ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
  }
  if (d.Dragging() && d.PointerDrag()) {
    // The drop target hears first, while the drag is still set in the record; the dragged object's
    // end follows.
    ExecuteEvents::ExecuteHierarchy<IDropHandler>(hit, [&](IDropHandler& h) { h.OnDrop(d); });
    ExecuteEvents::Execute<IEndDragHandler>(d.PointerDrag(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
  }
  d.SetPressed(false);
  d.SetEligibleForClick(false);
  d.SetPointerPress(nullptr);
  d.SetRawPointerPress(nullptr);
  d.SetDragging(false);
  d.SetPointerDrag(nullptr);
  // The release ends hovering as well. A mouse that stays put is entered again by its next move.
  ExitAll(d);
}

// Sliding from a label in button A to button B of the same panel makes the panel the common
// ancestor: the label and A get exit, B gets enter, the panel gets neither. If the new hit is null
// there is no common ancestor, and the whole old chain exits.
void EventSystem::UpdateEnterExit(PointerEventData& d, GameObject* newEnter) {
  GameObject* old = d.PointerEnter();
  if (old == newEnter) return;
  // Objects above both keep the pointer: only the branches below the common
  // ancestor hear exit and enter.
  GameObject* common = nullptr;
  for (GameObject* g = old; g && newEnter; g = ParentObject(g))
    if (IsAncestorOrSelf(g, newEnter)) {
      common = g;
      break;
    }
  for (GameObject* g = old; g && g != common; g = ParentObject(g))
    ExecuteEvents::Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
  // Changed between the two loops, so exit handlers still see the old object in the record and
  // enter handlers see the new one.
  d.SetPointerEnter(newEnter);
  for (GameObject* g = newEnter; g && g != common; g = ParentObject(g))
    ExecuteEvents::Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
}

void EventSystem::ExitAll(PointerEventData& d) {
  GameObject* old = d.PointerEnter();
  d.SetPointerEnter(nullptr);
  for (GameObject* g = old; g; g = ParentObject(g))
    ExecuteEvents::Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
}

void EventSystem::CancelAll() {
  std::vector<int> ids;
  // Ids are copied and looked up again one by one, because a handler may change the map during the
  // loop.
  for (const auto& [id, d] : _pointers) ids.push_back(id);
  for (int id : ids) {
    auto it = _pointers.find(id);
    if (it == _pointers.end()) continue;
    PointerEventData& d = it->second;
    // A cancelled press gets its up and, if dragging, its end of drag, but neither a click nor a
    // drop.
    if (d.IsPressed()) {
      if (GameObject* press = d.PointerPress())
        ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
      if (d.Dragging() && d.PointerDrag())
        ExecuteEvents::Execute<IEndDragHandler>(d.PointerDrag(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    }
    ExitAll(d);
  }
  _pointers.clear();
  _hasPrimary = false;
}

}  // namespace engine
