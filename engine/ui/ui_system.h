#pragma once
// The UI of one world: the canvases that are enabled in it, and its two frame
// hooks. In the Input phase it hands the queued pointer input to the world's
// event system; in the Render phase it fills the UI draw list with every
// enabled canvas's graphics (canvases by sorting order, graphics in hierarchy
// order), each clipped by the masks above it. A subsystem of its world
// (world.Get<UiSystem>()), made on first use (a canvas, graphic or event
// system waking up); it goes with its world, and so does its draw list.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/render/ui_draw_list.h"

namespace engine {

class Canvas;
class GameObject;
class Graphic;
class Mask;
class Transform;
class World;

class UiSystem {
 public:
  // world.Get<UiSystem>().
  static UiSystem& For(World& world);
  // Null when the world has no UI yet.
  static UiSystem* Find(World& world);

  explicit UiSystem(World& world);
  ~UiSystem();

  // Headless runs that nobody looks at may turn the drawing off.
  void SetDrawingEnabled(bool on) { _drawing = on; }
  bool DrawingEnabled() const { return _drawing; }

  struct Item {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    std::optional<ClipRect> drawClip;  // maskable graphics under a mask
    std::optional<ClipRect> rayClip;   // every graphic under a mask
    bool visible = true;               // false for a hidden mask graphic
  };
  // Every enabled graphic, bottom first.
  void Collect(std::vector<Item>& out);
  // Canvases that draw on their own, bottom first.
  std::vector<Canvas*> DrawOrder();
  // Appends this frame's quads to the list.
  void Emit(UiDrawList& list);

  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);
  // Graphics and masks register when they wake and leave when they go, so
  // that a walk of the hierarchy finds them without asking every component.
  void AddGraphic(Graphic* graphic);
  void RemoveGraphic(Graphic* graphic);
  void AddMask(Mask* mask);
  void RemoveMask(Mask* mask);

  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // The list this UI fills each frame: its world's (world.Get<UiDrawList>()).
  UiDrawList& DrawList() { return *_drawList; }

 private:
  struct Node {
    std::vector<Graphic*> graphics;
    std::vector<Mask*> masks;
  };
  void Visit(Transform* t, Canvas* canvas, const std::optional<ClipRect>& clip, bool isRoot,
             std::vector<Item>& out);

  World& _world;
  UiDrawList* _drawList;
  std::uint64_t _inputHook = 0, _renderHook = 0;
  std::vector<Canvas*> _canvases;
  std::unordered_map<const GameObject*, Node> _nodes;
  std::vector<const GameObject*> _ownSorting;  // objects of nested canvases that draw on their own
  bool _drawing = true;
  std::vector<Item> _items;
  std::vector<UiQuad> _scratch;
};

}  // namespace engine
