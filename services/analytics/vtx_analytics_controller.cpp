#include "services/analytics/vtx_analytics_controller.h"

#include "engine/core/game_object.h"
#include "engine/platform/player_prefs.h"
#include "services/analytics/vtx_engine_analytics_connector.h"
#include "services/analytics/vtx_game_analytics_connector.h"
#include "services/hq/vtx_hq.h"

namespace vtx {

VtxAnalyticsController::VtxAnalyticsController() = default;

VtxAnalyticsController::~VtxAnalyticsController() { *_alive = false; }

void VtxAnalyticsController::Report(const std::string& eventName, std::optional<float> valueToSum,
                                    const AnalyticsParameters& parameters) {
  if (ReportSent.HasListeners()) ReportSent(eventName, valueToSum, parameters);
}

void VtxAnalyticsController::ReportFirstLevelCompleted() {
  if (engine::PlayerPrefs::GetInt(FirstLevelCompletedKey) == 1) return;
  engine::PlayerPrefs::SetInt(FirstLevelCompletedKey, 1);
  Report("FirstLevelCompleted");
}

void VtxAnalyticsController::Awake() {
  engine::Object::DontDestroyOnLoad(GetGameObject());
  _connectors.emplace(SupportedAnalyticsTools::EngineAnalytics, std::make_unique<VtxEngineAnalyticsConnector>());
  _connectors.emplace(SupportedAnalyticsTools::GameAnalytics, std::make_unique<VtxGameAnalyticsConnector>());
  _log.Info("Initializing the controller.");
  if (engine::PlayerPrefs::HasKey(OldFirstLevelCompletedKey)) {
    _log.Info("Replacing facebook level completed key.");
    engine::PlayerPrefs::SetInt(FirstLevelCompletedKey, 1);
  }
  // The connectors listen before "FirstOpen" is registered: with HQ already
  // initialized the report runs at once and would otherwise reach nobody.
  AnalyticsControllerInitialized();
  std::weak_ptr<bool> alive = _alive;
  VtxHq::DoAfterInitialized([alive] {
    if (!alive.lock()) return;
    if (VtxHq::Config() && VtxHq::Config()->IsFirstSession) Report("FirstOpen");
  });
}

VtxAnalyticsConnectorBase* VtxAnalyticsController::Connector(SupportedAnalyticsTools tool) const {
  auto it = _connectors.find(tool);
  return it == _connectors.end() ? nullptr : it->second.get();
}

}  // namespace vtx
