#pragma once
// The platform's log, the one place the console log's lines leave the
// program: stderr on the desktop and in the browser (where the page's
// console shows it), logcat on Android.
#include <string>
#include <string_view>

#include "engine/core/debug.h"

namespace engine {

class LogSink {
 public:
  // The engine's console log writes through the sink from now on.
  static void Install();
  // One entry, as the platform shows it.
  static void Write(LogType type, std::string_view message);
  // The line stderr gets: "[warning] the message".
  static std::string Line(LogType type, std::string_view message);
  // The tag logcat files the game's lines under.
  static constexpr const char* kTag = "deephaul";
};

}  // namespace engine
