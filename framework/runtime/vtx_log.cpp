/*
 * Filters log lines by level, builds their text and routes them. Each level method compares the
 * logger's threshold with its own level and passes accepted lines to ShowLog. That sends the
 * finished line to the console, or to Tap when the master switch is off.
 */
#include "framework/runtime/vtx_log.h"

#include "engine/core/debug.h"

namespace vtx {

VtxLog::VtxLog(std::string componentName, DebugLevels debugLevel)
    : DebugLevel(debugLevel), _componentName(std::move(componentName)) {}

std::string VtxLog::ComponentName() const { return _componentName.empty() ? std::string() : "[" + _componentName + "] "; }

void VtxLog::Debug(std::string_view log, std::string_view prefix) const {
  // The threshold is a minimum: a logger set to Info (10) drops this line because 10 is above 5,
  // while one set to Special (50) drops all four kinds.
  if (static_cast<int>(DebugLevel) <= 5) ShowLog(log, DebugLevels::Debug, prefix);
}
void VtxLog::Info(std::string_view log, std::string_view prefix) const {
  if (static_cast<int>(DebugLevel) <= 10) ShowLog(log, DebugLevels::Info, prefix);
}
void VtxLog::Warning(std::string_view log, std::string_view prefix) const {
  if (static_cast<int>(DebugLevel) <= 20) ShowLog(log, DebugLevels::Warning, prefix);
}
void VtxLog::Error(std::string_view log, std::string_view prefix) const {
  if (static_cast<int>(DebugLevel) <= 40) ShowLog(log, DebugLevels::Error, prefix);
}

void VtxLog::ShowLog(std::string_view log, DebugLevels debugLevel, std::string_view prefix) const {
  // The line is assembled whether or not it is shown, as callers expect to pay
  // for it; only the switch decides what reaches the console.
  std::string line = ComponentName();
  if (!prefix.empty()) {
    line += '[';
    line += prefix;
    line += ']';
  }
  // The component part ends in a space, so "Nav" gives "[Nav] [path]: text" with a prefix and
  // "[Nav] : text" without one.
  line += ": ";
  line += log;
  // Tap hears just the lines that passed the level check, and may be empty, so it is tested before
  // the call.
  if (!IsDebugModeOn) {
    if (Tap) Tap(debugLevel, line);
    return;
  }
  switch (debugLevel) {
    case DebugLevels::Debug: engine::Debug::LogWarning("[DEBUG] " + line); break;
    case DebugLevels::Info: engine::Debug::Log(line); break;
    case DebugLevels::Warning: engine::Debug::LogWarning(line); break;
    case DebugLevels::Exception: engine::Debug::LogException(line); break;
    case DebugLevels::Error:
    case DebugLevels::Special: engine::Debug::LogError(line); break;
    default: break;
  }
}

}  // namespace vtx
