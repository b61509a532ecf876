#pragma once
// The UI's draw list: quads in screen pixels (origin at the bottom left), drawn
// after the 3D scene in the order they were added. Each world has its own
// (world.Get<UiDrawList>()): its UI fills it every frame, the renderer draws
// the list of the world it renders and clears it.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

struct ClipRect {
  float xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // screen pixels
  bool Contains(Vector2 p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
};

struct UiQuad {
  Vector2 position[4];  // bottom-left, top-left, top-right, bottom-right
  Vector2 uv[4];
  Color color = Color::White();
  std::shared_ptr<Texture> texture;  // null: untextured (white)
  std::optional<ClipRect> clip;      // scissor rectangle of an enclosing mask
};

class UiDrawList {
 public:
  void Add(const UiQuad& quad) { _quads.push_back(quad); }
  void Clear() { _quads.clear(); }
  const std::vector<UiQuad>& Quads() const { return _quads; }
  std::size_t Size() const { return _quads.size(); }

  // While some UI holds the scene (a panel over all of it that only lets it
  // show through), the renderer draws the 3D scene once into a picture and
  // puts that picture under the UI until the last hold goes.
  void HoldScene(bool on) { _sceneHolds += on ? 1 : -1; }
  bool SceneHeld() const { return _sceneHolds > 0; }

 private:
  std::vector<UiQuad> _quads;
  int _sceneHolds = 0;
};

}  // namespace engine
