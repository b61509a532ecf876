/*
 * Records a rewarded-video request and hands Deliver an answer whose outcome is fixed at that
 * moment, so a later SetAnswer affects only later requests.
 */
#include "sdks/ads/ads.h"

#include "sdks/recorder/stand_in.h"

namespace sdk {

Ads& Ads::Instance() { return StandIn<Ads>::Current(); }

bool Ads::ShowRewardedVideo(Answer answer) {
  Record("ShowRewardedVideo");
  return Deliver(_state.delay, [watched = _state.watched, answer = std::move(answer)] {
    if (answer) answer(watched);
  });
}

void Ads::SetAnswer(bool watched, float delaySeconds) {
  _state.watched = watched;
  _state.delay = delaySeconds;
}

void Ads::Reset() {
  _state = {};
  ClearCalls();
}

}  // namespace sdk
