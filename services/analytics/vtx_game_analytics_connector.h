#pragma once
// VtxGameAnalyticsConnector: sends each event to the outside analytics SDK
// as a design event of the event name and its first four parameters. The SDK
// needs the player id as its user id, so nothing reaches it before HQ has
// initialized; events reported before are held and sent in the order they
// were reported once it has.
#include <memory>
#include <string>
#include <vector>

#include "services/analytics/vtx_analytics_connector_base.h"

namespace vtx {

class VtxGameAnalyticsConnector : public VtxAnalyticsConnectorBase {
 public:
  VtxGameAnalyticsConnector();
  ~VtxGameAnalyticsConnector() override;

  std::string ConnectorName() const override { return "Game Analytics"; }
  void InitializeConnector() override;
  void Report(const std::string& eventName, std::optional<float> valueToSum,
              const AnalyticsParameters& parameters) override;

  // The event name, then ":" key "_" value for the first four entries.
  static std::string HierarchyText(const std::string& eventName, const AnalyticsParameters& parameters);
  std::size_t HeldEvents() const { return _held.size(); }

 private:
  void InitializeSdk();
  void Send(const std::string& eventId);

  bool _sdkInitialized = false;
  bool _waitingForHq = false;
  std::vector<std::string> _held;
  // HQ's one-shot actions may outlive the connector; they check this first.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vtx
