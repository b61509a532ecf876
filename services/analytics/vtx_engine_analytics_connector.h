#pragma once
// VtxEngineAnalyticsConnector: sends each event at once to the engine's
// built-in analytics service as a custom event; the service needs no player
// id, so it does not wait for HQ.
#include <string>

#include "services/analytics/vtx_analytics_connector_base.h"

namespace vtx {

class VtxEngineAnalyticsConnector : public VtxAnalyticsConnectorBase {
 public:
  std::string ConnectorName() const override;
  void InitializeConnector() override;
  void Report(const std::string& eventName, std::optional<float> valueToSum,
              const AnalyticsParameters& parameters) override;
};

}  // namespace vtx
