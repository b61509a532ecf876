#pragma once
// The engine's console log: information, warning, error and exception entries.
// Entries go to the console (stderr unless the platform's log sink took its
// place; unless muted) and to every registered sink; tests register a
// LogCapture to read what was written.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Log, Warning, Error, Exception };

const char* LogTypeName(LogType type);

struct LogEntry {
  LogType type;
  std::string message;
};

class Debug {
 public:
  using Sink = std::function<void(LogType, std::string_view)>;

  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  static void LogException(std::string_view message);
  static void Write(LogType type, std::string_view message);

  static int AddSink(Sink sink);
  static void RemoveSink(int token);
  // Whether entries are also printed to stderr (on by default; tests and the
  // headless runner may mute it).
  static void SetConsoleOutput(bool on);
  static bool ConsoleOutput();
  // The least severe type printed to stderr (sinks still get everything).
  static void SetConsoleLevel(LogType least);
  // Where console entries are written: the platform's log in place of
  // stderr (engine/platform's LogSink sets it); null puts stderr back.
  using ConsoleWriter = void (*)(LogType type, std::string_view message);
  static void SetConsoleWriter(ConsoleWriter writer);

  // Called with each error and exception entry, after the sinks: the one
  // place that acts on a run going wrong (the replay recorder keeps the run
  // up to it). One hook, none by default; an error written while it runs
  // does not call it again.
  using ErrorHook = std::function<void(LogType, std::string_view)>;
  static void SetErrorHook(ErrorHook hook);

  // A failed DH_ASSERT: an exception entry naming the condition and its
  // place. The frame goes on, as it does after any reported misuse.
  static void AssertFailed(const char* condition, const char* file, int line);
};

// Checked in every build: what it costs is the test, and a tester's build is
// an optimised one.
#define DH_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::engine::Debug::AssertFailed(#condition, __FILE__, __LINE__))

// Records every entry written while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& Entries() const { return _entries; }
  std::vector<LogEntry> OfType(LogType type) const;
  bool Contains(std::string_view text) const;
  bool Contains(LogType type, std::string_view text) const;
  void Clear() { _entries.clear(); }

 private:
  std::vector<LogEntry> _entries;
  int _token;
};

}  // namespace engine
