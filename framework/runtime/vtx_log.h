#pragma once
// VtxLog: the per-component logger. Each class that logs owns one, named after
// itself; lines read "[Component] [prefix]: message" and go to the engine's
// console. Nothing at all is written while the master switch is off.
#include <functional>
#include <string>
#include <string_view>

namespace vtx {

enum class DebugLevels { None = 0, Debug = 5, Info = 10, Warning = 20, Exception = 30, Error = 40, Special = 50 };

class VtxLog {
 public:
  // The master switch; off at start. The game never sets it: whoever embeds
  // the logger does (the --log option of the executable).
  static inline bool IsDebugModeOn = false;
  // Hears each line that the switch keeps from the console while it is off
  // (the debug console's log tab records them); none by default.
  static inline std::function<void(DebugLevels, std::string_view line)> Tap;

  VtxLog(std::string componentName, DebugLevels debugLevel);

  DebugLevels DebugLevel;

  // "" for an empty name, else "[name] ".
  std::string ComponentName() const;
  void SetComponentName(std::string name) { _componentName = std::move(name); }

  void Debug(std::string_view log, std::string_view prefix = "") const;
  void Info(std::string_view log, std::string_view prefix = "") const;
  void Warning(std::string_view log, std::string_view prefix = "") const;
  void Error(std::string_view log, std::string_view prefix = "") const;

 private:
  void ShowLog(std::string_view log, DebugLevels debugLevel, std::string_view prefix) const;
  std::string _componentName;
};

}  // namespace vtx
