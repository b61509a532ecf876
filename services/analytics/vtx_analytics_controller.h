#pragma once
// VtxAnalyticsController: the single entry point for analytics events. A
// report goes to every connector, each of which forwards it to one analytics
// service. The controller itself reports "FirstOpen" (first session, once HQ
// has initialized) and "FirstLevelCompleted" (once per install).
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "framework/runtime/vtx_log.h"
#include "services/analytics/analytics_parameters.h"
#include "services/analytics/supported_analytics_tools.h"

namespace vtx {

class VtxAnalyticsConnectorBase;

class VtxAnalyticsController : public engine::Behaviour {
 public:
  static inline engine::StaticEvent<VtxAnalyticsController, const std::string&, std::optional<float>,
                                    const AnalyticsParameters&>
      ReportSent;
  static inline engine::StaticEvent<VtxAnalyticsController> AnalyticsControllerInitialized;

  static constexpr const char* FirstLevelCompletedKey = "hqFirstLevelCompleted";
  static constexpr const char* OldFirstLevelCompletedKey = "facebookFirstLevelCompleted";

  VtxAnalyticsController();
  ~VtxAnalyticsController() override;

  static void Report(const std::string& eventName, std::optional<float> valueToSum = std::nullopt,
                     const AnalyticsParameters& parameters = std::nullopt);
  static void ReportFirstLevelCompleted();

  void Awake() override;
  VtxAnalyticsConnectorBase* Connector(SupportedAnalyticsTools tool) const;

 private:
  static inline VtxLog _log{"VtxAnalyticsController", DebugLevels::Info};

  std::map<SupportedAnalyticsTools, std::unique_ptr<VtxAnalyticsConnectorBase>> _connectors;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vtx
