#include "sdks/ads/ads.h"

namespace sdk {

Ads& Ads::Instance() {
  static Ads instance;
  return instance;
}

bool Ads::ShowRewardedVideo(Answer answer) {
  Record("ShowRewardedVideo");
  return Deliver(_delay, [watched = _watched, answer = std::move(answer)] {
    if (answer) answer(watched);
  });
}

void Ads::SetAnswer(bool watched, float delaySeconds) {
  _watched = watched;
  _delay = delaySeconds;
}

void Ads::Reset() {
  _watched = true;
  _delay = DefaultDelay;
  ClearCalls();
}

}  // namespace sdk
