#include "services/analytics/vtx_game_analytics_connector.h"

#include "sdks/outside_analytics/outside_analytics.h"
#include "services/hq/vtx_hq.h"

namespace vtx {

namespace {

std::string ValueText(const nlohmann::ordered_json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

VtxGameAnalyticsConnector::VtxGameAnalyticsConnector() = default;

VtxGameAnalyticsConnector::~VtxGameAnalyticsConnector() { *_alive = false; }

void VtxGameAnalyticsConnector::InitializeConnector() {
  VtxAnalyticsConnectorBase::InitializeConnector();
  if (_sdkInitialized || _waitingForHq) return;
  Log.Info("Waiting for HQ to initialize.");
  _waitingForHq = true;
  std::weak_ptr<bool> alive = _alive;
  VtxHq::DoAfterInitialized([this, alive] {
    if (alive.lock()) InitializeSdk();
  });
}

void VtxGameAnalyticsConnector::InitializeSdk() {
  Log.Info("HQ initialized. Initializing the SDK.");
  auto& sdk = sdk::OutsideAnalytics::Instance();
  sdk.SetCustomId(std::to_string(VtxHq::PlayerId()));
  Log.Info("Starting  to initialize the SDK");
  Log.Info("Initializing the GameAnalytics SDK");
  sdk.Initialize();
  _sdkInitialized = true;
  // An event reported while this runs is appended and still sent in order.
  for (std::size_t i = 0; i < _held.size(); ++i) Send(_held[i]);
  _held.clear();
}

void VtxGameAnalyticsConnector::Report(const std::string& eventName, std::optional<float> valueToSum,
                                       const AnalyticsParameters& parameters) {
  VtxAnalyticsConnectorBase::Report(eventName, valueToSum, parameters);
  std::string eventId = HierarchyText(eventName, parameters);
  // Held in one queue rather than one wait per event: HQ's waits run in the
  // order they were registered, and the SDK's start was registered first
  // only when the connector was initialized before the first report.
  if (_sdkInitialized) {
    Send(eventId);
  } else {
    _held.push_back(std::move(eventId));
  }
}

void VtxGameAnalyticsConnector::Send(const std::string& eventId) {
  Log.Info("Game Analytics sending New Design Event");
  sdk::OutsideAnalytics::Instance().NewDesignEvent(eventId);
}

std::string VtxGameAnalyticsConnector::HierarchyText(const std::string& eventName,
                                                     const AnalyticsParameters& parameters) {
  std::string text = eventName;
  if (!parameters) return text;
  if (!parameters->is_object() || parameters->empty()) {
    Log.Warning("You have tried to send an event with empty parameters dictionary in " + eventName +
                " event. You either forgot to add keys in that dictionary, or unnecessarily added that parameter "
                "variable.");
    return text;
  }
  int count = 0;
  for (const auto& [key, value] : parameters->items()) {
    if (count++ == 4) break;
    text += ":" + key + "_" + ValueText(value);
  }
  return text;
}

}  // namespace vtx
