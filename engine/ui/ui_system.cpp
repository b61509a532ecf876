/*
 * Drives a world's UI from two frame hooks, one for input and one for drawing. Canvases, graphics
 * and masks enter themselves as raw pointers, so each has to be removed before it dies. For
 * drawing, Collect finds the canvases with their own sorting, walks each draw root depth first and
 * records Items with their clips; Emit then turns the visible Items into quads. The walk relies on
 * _ownSorting, which Collect rebuilds before it starts.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"
#include "engine/ui/pointer_input.h"

namespace engine {
namespace {

// Rectangles that do not meet give a minimum above the maximum: 100..500 with 900..1100 becomes
// 900..500. The result is left that way, since further intersections cannot make it valid again
// and Emit tests for it.
ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
  return {std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax), std::min(a.yMax, b.yMax)};
}

}  // namespace

// The draw list is made first, so that it outlives the UI that fills it.
UiSystem::UiSystem(World& world) : _world(world), _drawList(&world.Get<UiDrawList>()) {
  _inputHook = world.AddFrameHook(FramePhase::Input, [this] {
    std::vector<PointerInput::Event> events = PointerInput::Take();
    EventSystem* es = EventSystem::CurrentIn(_world);
    if (!es) return;  // no one to tell: the input is dropped, not kept for later
    for (const auto& e : events) es->Process(e);
  });
  _renderHook = world.AddFrameHook(FramePhase::Render, [this] {
    // The renderer clears the list after drawing it; without one (headless)
    // nobody would, so each frame starts from an empty list here.
    _drawList->Clear();
    if (_drawing) Emit(*_drawList);
  });
}

// Both hooks capture this, so they have to leave the world before the object is gone.
UiSystem::~UiSystem() {
  _world.RemoveFrameHook(FramePhase::Input, _inputHook);
  _world.RemoveFrameHook(FramePhase::Render, _renderHook);
}

UiSystem& UiSystem::For(World& world) { return world.Get<UiSystem>(); }

UiSystem* UiSystem::Find(World& world) { return world.Find<UiSystem>(); }

// Adding the same canvas twice has no effect; a second entry would have its graphics drawn twice.
void UiSystem::AddCanvas(Canvas* canvas) {
  if (std::find(_canvases.begin(), _canvases.end(), canvas) == _canvases.end()) _canvases.push_back(canvas);
}

void UiSystem::RemoveCanvas(Canvas* canvas) {
  _canvases.erase(std::remove(_canvases.begin(), _canvases.end(), canvas), _canvases.end());
}

// Indexing the map creates the object's node on first use. Graphics and masks of one object share
// it.
void UiSystem::AddGraphic(Graphic* graphic) {
  auto& list = _nodes[graphic->GetGameObject()].graphics;
  if (std::find(list.begin(), list.end(), graphic) == list.end()) list.push_back(graphic);
}

// The object is the map key, so the graphic must still know its GameObject at this point. A node
// goes once both of its lists are empty, which keeps keys of finished objects from piling up.
void UiSystem::RemoveGraphic(Graphic* graphic) {
  auto it = _nodes.find(graphic->GetGameObject());
  if (it == _nodes.end()) return;
  auto& list = it->second.graphics;
  list.erase(std::remove(list.begin(), list.end(), graphic), list.end());
  if (list.empty() && it->second.masks.empty()) _nodes.erase(it);
}

void UiSystem::AddMask(Mask* mask) {
  auto& list = _nodes[mask->GetGameObject()].masks;
  if (std::find(list.begin(), list.end(), mask) == list.end()) list.push_back(mask);
}

void UiSystem::RemoveMask(Mask* mask) {
  auto it = _nodes.find(mask->GetGameObject());
  if (it == _nodes.end()) return;
  auto& list = it->second.masks;
  list.erase(std::remove(list.begin(), list.end(), mask), list.end());
  if (list.empty() && it->second.graphics.empty()) _nodes.erase(it);
}

// Emits an object's graphics before those of its children, so children draw on top. The clip
// passed in comes from the masks above; an inactive object ends the walk for its whole subtree.
void UiSystem::Visit(Transform* t, Canvas* canvas, const std::optional<ClipRect>& clip, bool isRoot,
                     std::vector<Item>& out) {
  GameObject* go = t->GetGameObject();
  if (!go->ActiveSelf()) return;
  // The root is exempt because a canvas with its own sorting is in this list too, and its own walk
  // would otherwise stop at once.
  if (!isRoot && !_ownSorting.empty() &&
      std::find(_ownSorting.begin(), _ownSorting.end(), go) != _ownSorting.end())
    return;  // a nested canvas drawn on its own, in its own order
  std::optional<ClipRect> childClip = clip;
  auto it = _nodes.find(go);
  if (it != _nodes.end()) {
    Mask* mask = nullptr;
    // The first enabled mask decides; further masks on the same object have no effect.
    for (Mask* m : it->second.masks)
      if (m->Enabled()) {
        mask = m;
        break;
      }
    for (Graphic* g : it->second.graphics) {
      if (!g->Enabled()) continue;
      Item item;
      item.graphic = g;
      item.canvas = canvas;
      // Uses the incoming clip, not childClip, so a mask does not cut its own graphic. The ray
      // clip is set even for graphics that opt out of masking.
      item.rayClip = clip;
      if (g->Maskable()) item.drawClip = clip;
      // A hidden mask graphic is still collected, only marked, so callers of Collect see it while
      // Emit passes over it.
      item.visible = !(mask && !mask->ShowMaskGraphic());
      out.push_back(item);
    }
    if (mask) {
      ClipRect own = mask->ScreenClip();
      childClip = clip ? Intersect(*clip, own) : own;
    }
  }
  for (Transform* child : t->Children()) Visit(child, canvas, childClip, false, out);
}

// Equal sorting orders are settled by EnableSerial, lower first, so the later serial ends up on
// top.
std::vector<Canvas*> UiSystem::DrawOrder() {
  std::vector<Canvas*> order;
  for (Canvas* c : _canvases)
    if (c->IsAlive() && c->IsActiveAndEnabled() && c->IsDrawRoot()) order.push_back(c);
  std::stable_sort(order.begin(), order.end(), [](const Canvas* a, const Canvas* b) {
    if (a->SortingOrder() != b->SortingOrder()) return a->SortingOrder() < b->SortingOrder();
    return a->EnableSerial() < b->EnableSerial();
  });
  return order;
}

void UiSystem::Collect(std::vector<Item>& out) {
  out.clear();
  _ownSorting.clear();
  // The list must be complete before the first walk, since a parent canvas may be visited before
  // the nested one it has to skip.
  for (Canvas* c : _canvases)
    if (c->IsAlive() && c->Enabled() && c->OverrideSorting()) _ownSorting.push_back(c->GetGameObject());
  for (Canvas* c : DrawOrder()) {
    // Refreshes the canvas before its walk, which reads the masks' screen rectangles.
    c->Refresh();
    Visit(c->GetTransform(), c, std::nullopt, true, out);
  }
}

void UiSystem::Emit(UiDrawList& list) {
  Collect(_items);
  for (const Item& item : _items) {
    if (!item.visible) continue;
    // Equality counts as empty too, so a clip without width or height draws nothing.
    if (item.drawClip && (item.drawClip->xMin >= item.drawClip->xMax || item.drawClip->yMin >= item.drawClip->yMax))
      continue;  // masked away entirely
    // The buffer is a member reused for each item, so it has to be emptied or the previous
    // graphic's quads could be added again.
    _scratch.clear();
    item.graphic->Populate(_scratch);
    for (UiQuad& q : _scratch) {
      if (q.color.a <= 0) continue;  // the invisible touch catcher costs nothing to draw
      q.clip = item.drawClip;
      list.Add(q);
    }
  }
}

}  // namespace engine
