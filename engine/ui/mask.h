#pragma once
// Mask: clips the maskable graphics below it to its rectangle (the axis-
// aligned box of its corners on screen) and keeps raycasts outside that box
// from reaching anything below it. Masks inside masks clip to the
// intersection. The graphic on the mask's own object (the shape) is drawn
// only when showMaskGraphic is on.
#include "engine/core/behaviour.h"
#include "engine/render/ui_draw_list.h"

namespace engine {

template <class T>
class TypeInfo;

class Mask : public Behaviour {
 public:
  static void Reflect(TypeInfo<Mask>& t);

  bool ShowMaskGraphic() const { return _showMaskGraphic; }
  void SetShowMaskGraphic(bool on) { _showMaskGraphic = on; }
  // The clip of this mask alone, in screen pixels.
  ClipRect ScreenClip() const;

  void Awake() override;
  ~Mask() override;

 private:
  bool _showMaskGraphic = true;
};

}  // namespace engine
