#include "engine/platform/safe_area.h"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {
namespace {

SafeArea::Insets& Stored() {
  static SafeArea::Insets insets;
  return insets;
}

#ifdef __EMSCRIPTEN__
// env() is not readable from script: a hidden element padded by it is, in CSS
// pixels, which the canvas's own ratio turns into drawable pixels. The page
// gets non-zero insets only when its viewport covers the whole display
// ("viewport-fit=cover").
EM_JS(void, dh_read_safe_area, (float* out), {
  var probe = document.getElementById('dh-safe-area-probe');
  if (!probe) {
    probe = document.createElement('div');
    probe.id = 'dh-safe-area-probe';
    probe.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
        'padding-left:env(safe-area-inset-left,0px);padding-top:env(safe-area-inset-top,0px);' +
        'padding-right:env(safe-area-inset-right,0px);padding-bottom:env(safe-area-inset-bottom,0px)';
    document.body.appendChild(probe);
  }
  var style = getComputedStyle(probe);
  var canvas = Module['canvas'];
  var ratio = canvas && canvas.clientWidth > 0 ? canvas.width / canvas.clientWidth : (window.devicePixelRatio || 1);
  var sides = [ style.paddingLeft, style.paddingTop, style.paddingRight, style.paddingBottom ];
  for (var i = 0; i < 4; i++) HEAPF32[(out >> 2) + i] = (parseFloat(sides[i]) || 0) * ratio;
});
#endif

}  // namespace

SafeArea::Insets SafeArea::Current() { return Stored(); }

void SafeArea::Set(Insets insets) {
  insets.left = std::max(0.0f, insets.left);
  insets.top = std::max(0.0f, insets.top);
  insets.right = std::max(0.0f, insets.right);
  insets.bottom = std::max(0.0f, insets.bottom);
  Stored() = insets;
}

void SafeArea::Refresh() {
#ifdef __EMSCRIPTEN__
  float sides[4] = {0, 0, 0, 0};
  dh_read_safe_area(sides);
  Set({sides[0], sides[1], sides[2], sides[3]});
#endif
}

}  // namespace engine
