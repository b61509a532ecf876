#pragma once
// VtxAnalyticsConnectorBase: forwards the dispatcher's events to one
// analytics service. A connector exists from the dispatcher's start and
// listens from AnalyticsControllerInitialized on.
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "framework/runtime/vtx_log.h"
#include "services/analytics/analytics_parameters.h"

namespace vtx {

class VtxAnalyticsConnectorBase {
 public:
  VtxAnalyticsConnectorBase();
  virtual ~VtxAnalyticsConnectorBase() = default;
  VtxAnalyticsConnectorBase(const VtxAnalyticsConnectorBase&) = delete;
  VtxAnalyticsConnectorBase& operator=(const VtxAnalyticsConnectorBase&) = delete;

  virtual std::string ConnectorName() const = 0;
  virtual void InitializeConnector();
  virtual void Report(const std::string& eventName, std::optional<float> valueToSum,
                      const AnalyticsParameters& parameters);

  bool IsListening() const { return static_cast<bool>(_reportSubscription); }

 protected:
  static inline VtxLog Log{"VtxAnalyticsConnectorBase", DebugLevels::Info};

 private:
  engine::Subscription _initializeSubscription;
  engine::Subscription _reportSubscription;
};

}  // namespace vtx
