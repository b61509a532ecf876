#include "engine/platform/log_sink.h"

#include <cstdio>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace engine {

void LogSink::Install() { Debug::SetConsoleWriter(&LogSink::Write); }

std::string LogSink::Line(LogType type, std::string_view message) {
  std::string line = "[";
  line += LogTypeName(type);
  line += "] ";
  line += message;
  return line;
}

void LogSink::Write(LogType type, std::string_view message) {
#ifdef __ANDROID__
  // A phone's app has no terminal: its stderr goes nowhere.
  int priority = ANDROID_LOG_INFO;
  switch (type) {
    case LogType::Log: priority = ANDROID_LOG_INFO; break;
    case LogType::Warning: priority = ANDROID_LOG_WARN; break;
    case LogType::Error:
    case LogType::Exception: priority = ANDROID_LOG_ERROR; break;
  }
  __android_log_write(priority, kTag, std::string(message).c_str());
#else
  // One write per line, so that lines of two threads never interleave.
  const std::string line = Line(type, message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
#endif
}

}  // namespace engine
