#pragma once
// OutsideAnalytics: the stand-in for the outside analytics SDK. It takes a
// custom user id, is initialized once, and sends design events, whose id is
// a hierarchy of up to five parts separated by ":".
#include <string>

#include "sdks/recorder/sdk_recorder.h"

namespace sdk {

class OutsideAnalytics : public SdkRecorder {
 public:
  static OutsideAnalytics& Instance();

  void SetCustomId(const std::string& id);
  void Initialize();
  void NewDesignEvent(const std::string& eventId);

  bool IsInitialized() const { return _state.initialized; }
  const std::string& CustomId() const { return _state.customId; }
  // As new: the state and the calls.
  void Reset();

 private:
  friend struct StandIn<OutsideAnalytics>;
  OutsideAnalytics() : SdkRecorder("outside_analytics") {}

  struct State {
    bool initialized = false;
    std::string customId;
  };
  State _state;
};

}  // namespace sdk
