#pragma once
// Ads: the stand-in for the ad network's rewarded video. It records each
// request and, after a delay on the world's clock, answers whether the
// player watched the video to its end.
#include <functional>

#include "sdks/recorder/sdk_recorder.h"

namespace sdk {

class Ads : public SdkRecorder {
 public:
  static constexpr float DefaultDelay = 1.0f;
  using Answer = std::function<void(bool watched)>;

  static Ads& Instance();

  // Shows a rewarded video; the answer comes once, after the delay. False
  // when it can never come (no world runs).
  bool ShowRewardedVideo(Answer answer);

  void SetAnswer(bool watched, float delaySeconds = DefaultDelay);
  // As new: the state and the calls.
  void Reset();

 private:
  friend struct StandIn<Ads>;
  Ads() : SdkRecorder("ads") {}

  struct State {
    bool watched = true;
    float delay = DefaultDelay;
  };
  State _state;
};

}  // namespace sdk
