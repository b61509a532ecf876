/*
 * Builds the one quad of a sprite or plain colour. Populate starts from the whole rectangle,
 * narrows it to the sprite's aspect, then cuts it by the fill amount; the fill comes last so that
 * it measures the fitted box.
 */
#include "engine/ui/image.h"

#include "engine/ui/rect_transform.h"

namespace engine {

void Image::SetFillAmount(float amount) { _fillAmount = Mathf::Clamp01(amount); }

void Image::Populate(std::vector<UiQuad>& out) {
  RectTransform* rt = GetRectTransform();
  if (!rt) return;
  Rect r = rt->GetRect();
  float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  Vector2 uv0{0, 0}, uv1{1, 1};
  std::shared_ptr<Texture> texture;
  if (_sprite) {
    texture = _sprite->texture ? _sprite->texture : Texture::Placeholder();
    float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
    // Turns texels into uvs: x 64 and width 32 in a texture 256 wide give 0.25 to 0.375. The
    // placeholder keeps 0 to 1.
    if (_sprite->texture && _sprite->width > 0 && _sprite->height > 0 && tw > 0 && th > 0) {
      uv0 = {_sprite->x / tw, _sprite->y / th};
      uv1 = {(_sprite->x + _sprite->width) / tw, (_sprite->y + _sprite->height) / th};
    }
    if (_preserveAspect && _sprite->width > 0 && _sprite->height > 0 && r.width > 0 && r.height > 0) {
      float spriteAspect = _sprite->width / _sprite->height;
      float rectAspect = r.width / r.height;
      if (spriteAspect > rectAspect) {
        // A 200 by 100 rectangle and an aspect of 4 give a height of 50; a pivot y of 0.5 leaves
        // 25 below.
        float h = r.width / spriteAspect;
        y0 = r.y + (r.height - h) * rt->Pivot().y;
        y1 = y0 + h;
      } else {
        float w = r.height * spriteAspect;
        x0 = r.x + (r.width - w) * rt->Pivot().x;
        x1 = x0 + w;
      }
    }
  }
  if (_type == Type::Filled) {
    if (_fillAmount <= 0) return;
    float f = _fillAmount;
    if (_fillMethod == FillMethod::Horizontal) {
      if (_fillOrigin == 0) {
        // Rectangle and uvs shrink by the same share, so the picture is cropped, not squeezed.
        x1 = x0 + (x1 - x0) * f;
        uv1.x = uv0.x + (uv1.x - uv0.x) * f;
      } else {
        x0 = x1 - (x1 - x0) * f;
        uv0.x = uv1.x - (uv1.x - uv0.x) * f;
      }
    } else {
      if (_fillOrigin == 0) {
        y1 = y0 + (y1 - y0) * f;
        uv1.y = uv0.y + (uv1.y - uv0.y) * f;
      } else {
        y0 = y1 - (y1 - y0) * f;
        uv0.y = uv1.y - (uv1.y - uv0.y) * f;
      }
    }
  }
  AddRectQuad(out, x0, y0, x1, y1, uv0, uv1, DrawColor(), std::move(texture));
}

}  // namespace engine
