/*
 * Records the calls made to the social SDK and answers Init later through Deliver, with the
 * outcome and delay that SetInitAnswer chose beforehand. Both are read when Init is called, so a
 * later change affects only the next Init.
 */
#include "sdks/social/social.h"

#include "sdks/recorder/stand_in.h"

namespace sdk {

Social& Social::Instance() { return StandIn<Social>::Current(); }

void Social::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideUnity) {
  Record("Init");
  _state.onHide = std::move(onHideUnity);
  bool succeeds = _state.initSucceeds;
  Deliver(_state.initDelay, [this, succeeds, done = std::move(onInitComplete)] {
    _state.initialized = succeeds;
    // The callback runs after a failed initialization too; callers learn the outcome from
    // IsInitialized.
    if (done) done();
  });
}

void Social::SetAdvertiserTrackingEnabled(bool enabled) { Record("SetAdvertiserTrackingEnabled", {{"enabled", enabled}}); }

void Social::ActivateApp() { Record("ActivateApp"); }

void Social::SetInitAnswer(bool succeeds, float delaySeconds) {
  _state.initSucceeds = succeeds;
  _state.initDelay = delaySeconds;
}

void Social::ShowGame(bool isGameShown) {
  if (_state.onHide) _state.onHide(isGameShown);
}

void Social::Reset() {
  _state = {};
  ClearCalls();
}

}  // namespace sdk
