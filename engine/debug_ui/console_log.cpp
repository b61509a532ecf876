/*
 * Registers itself as a sink of Debug, so log entries turn into numbered lines with a level, held
 * in a bounded queue beside one counter per level. Add and Clear change queue and counters
 * together, which lets Count answer without a scan. Filtered hands out pointers into the queue,
 * good until their line is dropped or cleared.
 */
#include "engine/debug_ui/console_log.h"

namespace engine {

ConsoleLog::ConsoleLog(std::size_t capacity) : _capacity(capacity ? capacity : 1) {
  _sink = Debug::AddSink([this](LogType type, std::string_view message) { Add(type, message); });
}

ConsoleLog::~ConsoleLog() { Debug::RemoveSink(_sink); }

ConsoleLog::Level ConsoleLog::LevelOf(LogType type, std::string_view message) {
  switch (type) {
    case LogType::Log: return Level::Info;
    case LogType::Warning: return message.rfind("[DEBUG] ", 0) == 0 ? Level::Debug : Level::Warning;
    case LogType::Error:
    case LogType::Exception: return Level::Error;
  }
  return Level::Info;
}

const char* ConsoleLog::LevelName(Level level) {
  switch (level) {
    case Level::Debug: return "Debug";
    case Level::Info: return "Info";
    case Level::Warning: return "Warning";
    case Level::Error: return "Error";
  }
  return "?";
}

void ConsoleLog::Add(LogType type, std::string_view message) {
  Level level = LevelOf(type, message);
  // LevelOf gives Debug only to text that starts with the 8 characters of "[DEBUG] ", so the cut
  // stays inside the text.
  if (level == Level::Debug) message.remove_prefix(8);
  _lines.push_back({level, std::string(message), _next++});
  ++_counts[static_cast<int>(level)];
  while (_lines.size() > _capacity) {
    --_counts[static_cast<int>(_lines.front().level)];
    _lines.pop_front();
  }
}

std::vector<const ConsoleLog::Line*> ConsoleLog::Filtered(Level least) const {
  std::vector<const Line*> out;
  for (const auto& line : _lines)
    if (static_cast<int>(line.level) >= static_cast<int>(least)) out.push_back(&line);
  return out;
}

std::size_t ConsoleLog::Count(Level level) const { return _counts[static_cast<int>(level)]; }

// Leaves _next alone, so numbering goes on after a clear.
void ConsoleLog::Clear() {
  _lines.clear();
  for (auto& c : _counts) c = 0;
}

}  // namespace engine
