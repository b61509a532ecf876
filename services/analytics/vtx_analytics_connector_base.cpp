#include "services/analytics/vtx_analytics_connector_base.h"

#include "services/analytics/vtx_analytics_controller.h"

namespace vtx {

VtxAnalyticsConnectorBase::VtxAnalyticsConnectorBase() {
  _initializeSubscription = VtxAnalyticsController::AnalyticsControllerInitialized.Subscribe([this] {
    InitializeConnector();
  });
}

void VtxAnalyticsConnectorBase::InitializeConnector() {
  Log.Info("Connector for " + ConnectorName() + " initializing.");
  // A second initialization must not make the connector send every event twice.
  if (!_reportSubscription) {
    _reportSubscription = VtxAnalyticsController::ReportSent.Subscribe(
        [this](const std::string& eventName, std::optional<float> valueToSum, const AnalyticsParameters& parameters) {
          Report(eventName, valueToSum, parameters);
        });
  }
  Log.Info(ConnectorName() + " Connector listening...");
}

void VtxAnalyticsConnectorBase::Report(const std::string&, std::optional<float>, const AnalyticsParameters&) {
  Log.Info("Trying to send custom event report with " + ConnectorName());
}

}  // namespace vtx
