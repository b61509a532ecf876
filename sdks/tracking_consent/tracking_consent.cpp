/*
 * Records each consent request and answers it later through Deliver, taking the prepared answer
 * while the status is 0 and the stored status otherwise.
 */
#include "sdks/tracking_consent/tracking_consent.h"

#include "sdks/recorder/stand_in.h"

namespace sdk {

TrackingConsent& TrackingConsent::Instance() { return StandIn<TrackingConsent>::Current(); }

void TrackingConsent::RequestAuthorization(std::function<void(int)> answer) {
  bool prompts = _state.status == 0;
  Record("RequestAuthorization", {{"prompt", prompts}});
  // With the defaults, 3 arrives after 1 second; with a stored status of 2, 2 arrives with no
  // delay.
  int status = prompts ? _state.answer : _state.status;
  Deliver(prompts ? _state.answerDelay : 0.0f, [this, status, twice = _state.answersTwice, answer = std::move(answer)] {
    // Stored first, so a callback that reads Status sees the new value.
    _state.status = status;
    if (answer) answer(status);
    if (answer && twice) answer(status);
  });
}

void TrackingConsent::SetAnswer(int status, float delaySeconds) {
  _state.answer = status;
  _state.answerDelay = delaySeconds;
}

void TrackingConsent::Reset() {
  _state = {};
  ClearCalls();
}

}  // namespace sdk
