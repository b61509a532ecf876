#pragma once
// EngineAnalytics: the stand-in for the engine's built-in analytics service:
// an enabled switch (set in the project, on by default), its product name,
// and custom events of a name and a parameter object.
#include <string>

#include <nlohmann/json.hpp>

#include "sdks/recorder/sdk_recorder.h"

namespace sdk {

class EngineAnalytics : public SdkRecorder {
 public:
  static constexpr const char* ProductName = "Engine Analytics";

  static EngineAnalytics& Instance();

  bool Enabled() const { return _state.enabled; }
  void SetEnabled(bool enabled) { _state.enabled = enabled; }
  void CustomEvent(const std::string& name, const nlohmann::ordered_json& parameters);
  // As new: the state and the calls.
  void Reset();

 private:
  friend struct StandIn<EngineAnalytics>;
  EngineAnalytics() : SdkRecorder("engine_analytics") {}

  struct State {
    bool enabled = true;
  };
  State _state;
};

}  // namespace sdk
