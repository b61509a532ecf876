/*
 * Draws one quad over the element's rectangle, with uvs taken unclamped from opposite corners of
 * _uvRect.
 */
#include "engine/ui/raw_image.h"

namespace engine {

void RawImage::Populate(std::vector<UiQuad>& out) {
  RectTransform* rt = GetRectTransform();
  if (!rt) return;
  Rect r = rt->GetRect();
  AddRectQuad(out, r.x, r.y, r.x + r.width, r.y + r.height, {_uvRect.x, _uvRect.y},
              {_uvRect.x + _uvRect.width, _uvRect.y + _uvRect.height}, DrawColor(), _texture);
}

}  // namespace engine
