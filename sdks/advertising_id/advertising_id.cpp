/*
 * Records an identifier request and gives Deliver a callback with its own copies of the id and
 * tracking flag, so changes made during the wait affect later requests only.
 */
#include "sdks/advertising_id/advertising_id.h"

#include "sdks/recorder/stand_in.h"

namespace sdk {

AdvertisingId& AdvertisingId::Instance() { return StandIn<AdvertisingId>::Current(); }

bool AdvertisingId::Request(Answer answer) {
  Record("RequestAdvertisingIdentifier");
  return Deliver(_state.delay, [id = _state.id, tracking = _state.trackingEnabled, twice = _state.answersTwice,
                                answer = std::move(answer)] {
    if (answer) answer(id, tracking, "");
    // The repeat follows within the same delivery, with the same arguments.
    if (answer && twice) answer(id, tracking, "");
  });
}

void AdvertisingId::SetAnswer(std::string id, bool trackingEnabled, float delaySeconds) {
  _state.id = std::move(id);
  _state.trackingEnabled = trackingEnabled;
  _state.delay = delaySeconds;
}

void AdvertisingId::Reset() {
  _state = {};
  ClearCalls();
}

}  // namespace sdk
