#include "sdks/social/social.h"

namespace sdk {

Social& Social::Instance() {
  static Social instance;
  return instance;
}

void Social::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideUnity) {
  Record("Init");
  _onHide = std::move(onHideUnity);
  bool succeeds = _initSucceeds;
  Deliver(_initDelay, [this, succeeds, done = std::move(onInitComplete)] {
    _initialized = succeeds;
    if (done) done();
  });
}

void Social::SetAdvertiserTrackingEnabled(bool enabled) { Record("SetAdvertiserTrackingEnabled", {{"enabled", enabled}}); }

void Social::ActivateApp() { Record("ActivateApp"); }

void Social::SetInitAnswer(bool succeeds, float delaySeconds) {
  _initSucceeds = succeeds;
  _initDelay = delaySeconds;
}

void Social::ShowGame(bool isGameShown) {
  if (_onHide) _onHide(isGameShown);
}

void Social::Reset() {
  _initialized = false;
  _initSucceeds = true;
  _initDelay = 0.2f;
  _onHide = nullptr;
  ClearCalls();
}

}  // namespace sdk
