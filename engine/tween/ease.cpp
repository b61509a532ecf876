/*
 * Maps a tween's linear progress to eased progress and translates curve identifiers to text and
 * back. Evaluate is the entry for the mathematics: it pins the ends of the non-flash curves, then
 * works out the closed form in its switch or hands over to OutBounce or FlashCurve. EaseName and
 * EaseFromName search one shared constant table in opposite directions. No state changes between
 * calls, so they can come in any order.
 */
#include "engine/tween/ease.h"

#include <cmath>

namespace engine {
namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2;

// Four parabolas with the same steepness, each moved to its own lowest point. Since n equals d *
// d, neighbouring arcs meet at exactly 1: the first ends at n / (d * d) = 1, and the second, half
// a unit of 1 / d from its vertex, at 0.25 + 0.75 = 1. For t = 0.5 the second arc applies: the
// shift leaves about -0.0455, giving 0.015625 + 0.75 = 0.765625. Changing n, d or an offset alone
// breaks the joins.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Flashes: the value runs to the end and back `count` times (each run a
// segment of equal length); `shape` bends each segment.
float FlashCurve(float t, float amount, int shape) {
  // Anything below 1, including the default 0, means a single run; fractions round to the nearest
  // count, so 2.5 gives 3.
  int count = amount >= 1 ? static_cast<int>(std::lround(amount)) : 1;
  if (t <= 0) return 0;
  if (t >= 1) return (count % 2) ? 1.0f : 0.0f;
  float scaled = t * static_cast<float>(count);
  int segment = static_cast<int>(scaled);
  // Just below t = 1 the product can round up to count itself. Without the clamp that would open a
  // further segment running the opposite way; with it, local becomes 1 and the last segment ends
  // properly.
  if (segment >= count) segment = count - 1;
  float local = scaled - static_cast<float>(segment);
  switch (shape) {
    case 1: local = local * local; break;                             // in
    case 2: local = 1 - (1 - local) * (1 - local); break;             // out
    case 3: local = local < 0.5f ? 2 * local * local : 1 - std::pow(-2 * local + 2, 2.0f) / 2; break;
    default: break;
  }
  // Odd segments mirror the already shaped value, so a run that ended at 1 is followed by one
  // starting at 1. With count 2 and t = 0.75, scaled is 1.5, segment 1 and local 0.5; shape 1
  // bends that to 0.25 and the result is 0.75.
  return (segment % 2 == 0) ? local : 1 - local;
}

struct Named {
  Ease ease;
  std::string_view name;
};
// Every Ease needs an entry here: one left out would be named "Linear" by EaseName and could not
// be found by EaseFromName.
constexpr Named kNames[] = {
    {Ease::Linear, "Linear"},         {Ease::InSine, "InSine"},         {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},   {Ease::InQuad, "InQuad"},         {Ease::OutQuad, "OutQuad"},
    {Ease::InOutQuad, "InOutQuad"},   {Ease::InCubic, "InCubic"},       {Ease::OutCubic, "OutCubic"},
    {Ease::InOutCubic, "InOutCubic"}, {Ease::InQuart, "InQuart"},       {Ease::OutQuart, "OutQuart"},
    {Ease::InOutQuart, "InOutQuart"}, {Ease::InQuint, "InQuint"},       {Ease::OutQuint, "OutQuint"},
    {Ease::InOutQuint, "InOutQuint"}, {Ease::InExpo, "InExpo"},         {Ease::OutExpo, "OutExpo"},
    {Ease::InOutExpo, "InOutExpo"},   {Ease::InCirc, "InCirc"},         {Ease::OutCirc, "OutCirc"},
    {Ease::InOutCirc, "InOutCirc"},   {Ease::InBack, "InBack"},         {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},   {Ease::InElastic, "InElastic"},   {Ease::OutElastic, "OutElastic"},
    {Ease::InOutElastic, "InOutElastic"}, {Ease::InBounce, "InBounce"}, {Ease::OutBounce, "OutBounce"},
    {Ease::InOutBounce, "InOutBounce"}, {Ease::Flash, "Flash"},         {Ease::InFlash, "InFlash"},
    {Ease::OutFlash, "OutFlash"},     {Ease::InOutFlash, "InOutFlash"},
};
}  // namespace

float Evaluate(Ease ease, float t, EaseParams params) {
  // Exact end points whatever the float arithmetic of the curve does.
  const bool flash = ease == Ease::Flash || ease == Ease::InFlash || ease == Ease::OutFlash ||
                     ease == Ease::InOutFlash;
  // Flash curves are left out because an even count has to end at 0; FlashCurve pins its own ends.
  // For the others the pinning matters: InExpo would start at 2^-10 rather than 0, and InCirc
  // beyond 1 would take the root of a negative number.
  if (!flash) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
  }
  // Zero or a negative amount selects the default; only the Back curves read s.
  const float s = params.amount > 0 ? params.amount : kDefaultBackOvershoot;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kHalfPi);
    case Ease::OutSine: return std::sin(t * kHalfPi);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1 - std::pow(1 - t, 5.0f);
    case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
    case Ease::InExpo: return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
    case Ease::InBack: return (s + 1) * t * t * t - s * t * t;
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (s + 1) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
      float c = s * 1.525f;
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c + 1) * 2 * t - c)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
    }
    // The phase puts the sine at -1 when t = 1: (10 - 10.75) * 120 degrees is -90, so the curve
    // arrives at 1.
    case Ease::InElastic: {
      constexpr float c = (2 * kPi) / 3;
      return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c);
    }
    case Ease::OutElastic: {
      constexpr float c = (2 * kPi) / 3;
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c) + 1;
    }
    case Ease::InOutElastic: {
      constexpr float c = (2 * kPi) / 4.5f;
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                      : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c)) / 2 + 1;
    }
    // The in-bounce is the out-bounce turned round in both time and value.
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    case Ease::Flash: return FlashCurve(t, params.amount, 0);
    case Ease::InFlash: return FlashCurve(t, params.amount, 1);
    case Ease::OutFlash: return FlashCurve(t, params.amount, 2);
    case Ease::InOutFlash: return FlashCurve(t, params.amount, 3);
  }
  // Reached only by a value that is no enumerator, such as one cast from an integer; it eases
  // linearly.
  return t;
}

std::string_view EaseName(Ease ease) {
  for (const auto& n : kNames)
    if (n.ease == ease) return n.name;
  return "Linear";
}

// Matches the exact spelling, case included. On failure out keeps its old value, so a caller can
// load it with a fallback first.
bool EaseFromName(std::string_view name, Ease& out) {
  for (const auto& n : kNames)
    if (n.name == name) {
      out = n.ease;
      return true;
    }
  return false;
}

}  // namespace engine
