#pragma once
// RawImage: a whole texture (or the part named by the uv rectangle) over the
// element's rectangle, for pictures made at run time.
#include <memory>

#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

template <class T>
class TypeInfo;

class RawImage : public Graphic {
 public:
  static void Reflect(TypeInfo<RawImage>& t);

  const std::shared_ptr<Texture>& GetTexture() const { return _texture; }
  void SetTexture(std::shared_ptr<Texture> texture) { _texture = std::move(texture); }
  // In texture fractions: x, y of the bottom-left corner, width, height.
  Rect UvRect() const { return _uvRect; }
  void SetUvRect(Rect r) { _uvRect = r; }

  void Populate(std::vector<UiQuad>& out) override;

 private:
  std::shared_ptr<Texture> _texture;
  Rect _uvRect{0, 0, 1, 1};
};

}  // namespace engine
