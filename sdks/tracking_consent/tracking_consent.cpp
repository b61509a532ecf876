#include "sdks/tracking_consent/tracking_consent.h"

namespace sdk {

TrackingConsent& TrackingConsent::Instance() {
  static TrackingConsent instance;
  return instance;
}

void TrackingConsent::RequestAuthorization(std::function<void(int)> answer) {
  bool prompts = _status == 0;
  Record("RequestAuthorization", {{"prompt", prompts}});
  int status = prompts ? _answer : _status;
  Deliver(prompts ? _answerDelay : 0.0f, [this, status, twice = _answersTwice, answer = std::move(answer)] {
    _status = status;
    if (answer) answer(status);
    if (answer && twice) answer(status);
  });
}

void TrackingConsent::SetAnswer(int status, float delaySeconds) {
  _answer = status;
  _answerDelay = delaySeconds;
}

void TrackingConsent::Reset() {
  _status = 0;
  _answer = 3;
  _answerDelay = 1.0f;
  _answersTwice = false;
  ClearCalls();
}

}  // namespace sdk
