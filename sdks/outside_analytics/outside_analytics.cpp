#include "sdks/outside_analytics/outside_analytics.h"

namespace sdk {

OutsideAnalytics& OutsideAnalytics::Instance() {
  static OutsideAnalytics instance;
  return instance;
}

void OutsideAnalytics::SetCustomId(const std::string& id) {
  _customId = id;
  Record("SetCustomId", {{"id", id}});
}

void OutsideAnalytics::Initialize() {
  _initialized = true;
  Record("Initialize");
}

void OutsideAnalytics::NewDesignEvent(const std::string& eventId) { Record("NewDesignEvent", {{"eventId", eventId}}); }

void OutsideAnalytics::Reset() {
  _initialized = false;
  _customId.clear();
  ClearCalls();
}

}  // namespace sdk
