#pragma once
// AdvertisingId: the stand-in for the platform's advertising-identifier
// request. It answers (id, tracking enabled, error) through the callback
// after a delay on the world's clock. Without the user's consent the
// platform answers the all-zero identifier.
#include <functional>
#include <string>

#include "sdks/recorder/sdk_recorder.h"

namespace sdk {

class AdvertisingId : public SdkRecorder {
 public:
  static constexpr const char* ZeroId = "00000000-0000-0000-0000-000000000000";
  using Answer = std::function<void(const std::string& id, bool trackingEnabled, const std::string& error)>;

  static AdvertisingId& Instance();

  // False when the answer can never come (no world runs).
  bool Request(Answer answer);

  void SetAnswer(std::string id, bool trackingEnabled, float delaySeconds = 0.3f);
  // A platform that calls back twice with the same answer (tests).
  void SetAnswersTwice(bool twice) { _state.answersTwice = twice; }
  // As new: the state and the calls.
  void Reset();

 private:
  friend struct StandIn<AdvertisingId>;
  AdvertisingId() : SdkRecorder("advertising_id") {}

  struct State {
    bool answersTwice = false;
    std::string id = ZeroId;
    bool trackingEnabled = false;
    float delay = 0.3f;
  };
  State _state;
};

}  // namespace sdk
