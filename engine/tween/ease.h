#pragma once
// Easing curves: map the linear progress of a tween (0 at its start, 1 at its
// end) to the progress of its value. Every curve starts at 0 and ends at 1;
// the Back and Elastic families leave [0, 1] in between.
#include <string_view>

namespace engine {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
  Flash, InFlash, OutFlash, InOutFlash,
};

// The default of every tween.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
// How far the Back curves overshoot.
inline constexpr float kDefaultBackOvershoot = 1.70158f;

struct EaseParams {
  // Back curves: the overshoot. Flash curves: the number of flashes (an odd
  // count ends at the end value; an even count ends back at the start,
  // which is what a there-and-back blink wants).
  float amount = 0;  // 0 = the curve's own default
};

float Evaluate(Ease ease, float t, EaseParams params = {});

// The curve's name as scene data writes it ("OutQuad"), and back.
std::string_view EaseName(Ease ease);
bool EaseFromName(std::string_view name, Ease& out);

}  // namespace engine
