#include "sdks/advertising_id/advertising_id.h"

namespace sdk {

AdvertisingId& AdvertisingId::Instance() {
  static AdvertisingId instance;
  return instance;
}

bool AdvertisingId::Request(Answer answer) {
  Record("RequestAdvertisingIdentifier");
  return Deliver(_delay, [id = _id, tracking = _trackingEnabled, twice = _answersTwice, answer = std::move(answer)] {
    if (answer) answer(id, tracking, "");
    if (answer && twice) answer(id, tracking, "");
  });
}

void AdvertisingId::SetAnswer(std::string id, bool trackingEnabled, float delaySeconds) {
  _id = std::move(id);
  _trackingEnabled = trackingEnabled;
  _delay = delaySeconds;
}

void AdvertisingId::Reset() {
  _id = ZeroId;
  _trackingEnabled = false;
  _delay = 0.3f;
  _answersTwice = false;
  ClearCalls();
}

}  // namespace sdk
