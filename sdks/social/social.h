#pragma once
// Social: the stand-in for the social network's SDK. Its initialization
// answers through the init callback after a delay on the world's clock; it
// hides and shows the game through the hide callback.
#include <functional>

#include "sdks/recorder/sdk_recorder.h"

namespace sdk {

class Social : public SdkRecorder {
 public:
  static Social& Instance();

  bool IsInitialized() const { return _state.initialized; }
  void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideUnity);
  void SetAdvertiserTrackingEnabled(bool enabled);
  void ActivateApp();

  // Whether the next initialization succeeds, and after how long.
  void SetInitAnswer(bool succeeds, float delaySeconds = 0.2f);
  // The SDK covering (false) or uncovering (true) the game.
  void ShowGame(bool isGameShown);
  // As new: the state and the calls.
  void Reset();

 private:
  friend struct StandIn<Social>;
  Social() : SdkRecorder("social") {}

  struct State {
    bool initialized = false;
    bool initSucceeds = true;
    float initDelay = 0.2f;
    std::function<void(bool)> onHide;
  };
  State _state;
};

}  // namespace sdk
