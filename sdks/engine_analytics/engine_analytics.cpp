/*
 * Writes custom events, each with its name and parameters, into the call record.
 */
#include "sdks/engine_analytics/engine_analytics.h"

#include "sdks/recorder/stand_in.h"

namespace sdk {

EngineAnalytics& EngineAnalytics::Instance() { return StandIn<EngineAnalytics>::Current(); }

void EngineAnalytics::CustomEvent(const std::string& name, const nlohmann::ordered_json& parameters) {
  // The trip through text turns ordered_json into plain json, and invalid UTF-8 is replaced where
  // the default dump would throw.
  Record("CustomEvent", {{"name", name}, {"parameters", nlohmann::json::parse(parameters.dump(-1, ' ', false,
                                                                   nlohmann::json::error_handler_t::replace))}});
}

void EngineAnalytics::Reset() {
  _state = {};
  ClearCalls();
}

}  // namespace sdk
