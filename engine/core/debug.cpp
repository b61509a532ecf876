/*
 * Passes every log entry through Write: to the console if it is on and the entry severe enough,
 * then to each sink, and errors and exceptions last to the error hook. All settings live in one
 * state shared by the process. LogCapture is a sink that keeps copies of what it receives.
 */
#include "engine/core/debug.h"

#include <cstdio>
#include <map>
#include <string>

namespace engine {
namespace {
struct LogState {
  std::map<int, Debug::Sink> sinks;
  int nextToken = 1;
  bool console = true;
  LogType least = LogType::Log;
  Debug::ConsoleWriter writer = nullptr;
  Debug::ErrorHook errorHook;
  bool inErrorHook = false;
};
LogState& State() {
  // Built on first use, so logging also works from the static initialisers of other files.
  static LogState state;
  return state;
}
}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Log: return "info";
    case LogType::Warning: return "warning";
    case LogType::Error: return "error";
    case LogType::Exception: return "exception";
  }
  return "?";
}

void Debug::Log(std::string_view message) { Write(LogType::Log, message); }
void Debug::LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogType::Error, message); }
void Debug::LogException(std::string_view message) { Write(LogType::Exception, message); }

void Debug::Write(LogType type, std::string_view message) {
  auto& state = State();
  // The order of LogType's enumerators is the order of severity. With least at Error, a Warning (1
  // < 2) is not printed and an Exception (3) is.
  if (state.console && static_cast<int>(type) >= static_cast<int>(state.least)) {
    // A string_view need not end in a null, so the stderr branch prints by length.
    if (state.writer)
      state.writer(type, message);
    else
      std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(message.size()), message.data());
  }
  // A sink may remove itself while it runs: iterate a copy.
  auto sinks = state.sinks;
  for (auto& [token, sink] : sinks) sink(type, message);
  // Without the flag, an error logged by the hook would call the hook again without end.
  if ((type == LogType::Error || type == LogType::Exception) && state.errorHook && !state.inErrorHook) {
    state.inErrorHook = true;
    // A copy: the hook may take itself off while it runs.
    auto hook = state.errorHook;
    hook(type, message);
    state.inErrorHook = false;
  }
}

void Debug::SetErrorHook(ErrorHook hook) { State().errorHook = std::move(hook); }

void Debug::AssertFailed(const char* condition, const char* file, int line) {
  Write(LogType::Exception,
        std::string("Assertion failed: ") + condition + " (" + file + ":" + std::to_string(line) + ")");
}

int Debug::AddSink(Sink sink) {
  auto& state = State();
  // Tokens count up and are not handed out twice, so an old one cannot remove a newer sink.
  int token = state.nextToken++;
  state.sinks.emplace(token, std::move(sink));
  return token;
}

void Debug::RemoveSink(int token) { State().sinks.erase(token); }
void Debug::SetConsoleOutput(bool on) { State().console = on; }
bool Debug::ConsoleOutput() { return State().console; }
void Debug::SetConsoleLevel(LogType least) { State().least = least; }
void Debug::SetConsoleWriter(ConsoleWriter writer) { State().writer = writer; }

LogCapture::LogCapture()
    : _token(Debug::AddSink([this](LogType type, std::string_view message) {
        // The view may not outlive the call, so the text is copied.
        _entries.push_back({type, std::string(message)});
      })) {}

// The sink holds this, so it must be gone before the entries are.
LogCapture::~LogCapture() { Debug::RemoveSink(_token); }

std::vector<LogEntry> LogCapture::OfType(LogType type) const {
  std::vector<LogEntry> out;
  for (const auto& e : _entries)
    if (e.type == type) out.push_back(e);
  return out;
}

bool LogCapture::Contains(std::string_view text) const {
  for (const auto& e : _entries)
    if (e.message.find(text) != std::string::npos) return true;
  return false;
}

bool LogCapture::Contains(LogType type, std::string_view text) const {
  for (const auto& e : _entries)
    if (e.type == type && e.message.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace engine
