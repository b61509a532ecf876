#include "services/analytics/vtx_engine_analytics_connector.h"

#include "sdks/engine_analytics/engine_analytics.h"

namespace vtx {

std::string VtxEngineAnalyticsConnector::ConnectorName() const { return sdk::EngineAnalytics::ProductName; }

void VtxEngineAnalyticsConnector::InitializeConnector() {
  if (!sdk::EngineAnalytics::Instance().Enabled()) {
    Log.Error("ENGINE ANALYTICS IS DISABLED! Enable the engine's analytics service in the project settings to send "
              "events to it.");
    return;
  }
  VtxAnalyticsConnectorBase::InitializeConnector();
}

void VtxEngineAnalyticsConnector::Report(const std::string& eventName, std::optional<float> valueToSum,
                                         const AnalyticsParameters& parameters) {
  VtxAnalyticsConnectorBase::Report(eventName, valueToSum, parameters);
  Log.Debug("Engine Analytics sending new custom event.");
  sdk::EngineAnalytics::Instance().CustomEvent(
      eventName, parameters && parameters->is_object() ? *parameters : nlohmann::ordered_json::object());
}

}  // namespace vtx
