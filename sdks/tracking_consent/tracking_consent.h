#pragma once
// TrackingConsent: the stand-in for the phone's own tracking-consent prompt.
// It knows the user's answer so far (none until asked), shows the prompt
// when asked and answers through the callback after a delay on the world's
// clock, the way the system calls back on the main thread. The status codes
// are the platform's: 0 not determined, 1 restricted, 2 denied, 3 authorized.
#include <functional>

#include "sdks/recorder/sdk_recorder.h"

namespace sdk {

class TrackingConsent : public SdkRecorder {
 public:
  static TrackingConsent& Instance();

  int Status() const { return _state.status; }
  // Shows the prompt; `answer` gets the user's choice. The platform asks
  // once: later requests answer the stored status without a prompt.
  void RequestAuthorization(std::function<void(int status)> answer);

  // What the user picks at the next prompt, and after how long.
  void SetAnswer(int status, float delaySeconds = 1.0f);
  // The status as the platform has kept it (a later launch, tests).
  void SetStatus(int status) { _state.status = status; }
  // A platform that calls back twice with the same answer (tests).
  void SetAnswersTwice(bool twice) { _state.answersTwice = twice; }
  // As new: the state and the calls.
  void Reset();

 private:
  friend struct StandIn<TrackingConsent>;
  TrackingConsent() : SdkRecorder("tracking_consent") {}

  struct State {
    bool answersTwice = false;
    int status = 0;
    int answer = 3;
    float answerDelay = 1.0f;
  };
  State _state;
};

}  // namespace sdk
