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

  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled) { _enabled = enabled; }
  void CustomEvent(const std::string& name, const nlohmann::ordered_json& parameters);
  void Reset();

 private:
  EngineAnalytics() : SdkRecorder("engine_analytics") {}

  bool _enabled = true;
};

}  // namespace sdk
