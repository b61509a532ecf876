/*
 * Keeps the custom id and the initialized flag as state beside the call record; design events are
 * recorded whether or not Initialize has run, and Reset drops state and record together.
 */
#include "sdks/outside_analytics/outside_analytics.h"

#include "sdks/recorder/stand_in.h"

namespace sdk {

OutsideAnalytics& OutsideAnalytics::Instance() { return StandIn<OutsideAnalytics>::Current(); }

void OutsideAnalytics::SetCustomId(const std::string& id) {
  _state.customId = id;
  Record("SetCustomId", {{"id", id}});
}

void OutsideAnalytics::Initialize() {
  _state.initialized = true;
  Record("Initialize");
}

void OutsideAnalytics::NewDesignEvent(const std::string& eventId) { Record("NewDesignEvent", {{"eventId", eventId}}); }

void OutsideAnalytics::Reset() {
  _state = {};
  ClearCalls();
}

}  // namespace sdk
