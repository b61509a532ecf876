#pragma once
// Tween shorthands on UI elements: anchored position and size of rect
// transforms, colour and alpha of graphics, fill of images. Each targets the
// element (kill or complete them by it, or by its game object) and stops
// silently if the element is destroyed.
#include "engine/tween/tween.h"

namespace engine {

class RectTransform;
class Graphic;
class Image;

TweenHandle TweenAnchorPos(RectTransform* rt, Vector2 to, float duration);
TweenHandle TweenAnchorPosX(RectTransform* rt, float to, float duration);
TweenHandle TweenAnchorPosY(RectTransform* rt, float to, float duration);
TweenHandle TweenSizeDelta(RectTransform* rt, Vector2 to, float duration);
TweenHandle TweenColor(Graphic* g, Color to, float duration);
// Alpha only; the colour's other channels stay free.
TweenHandle TweenFade(Graphic* g, float alpha, float duration);
TweenHandle TweenFillAmount(Image* image, float to, float duration);

}  // namespace engine
