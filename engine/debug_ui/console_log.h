#pragma once
// ConsoleLog: the log lines of this run as the console's log tab shows them.
// It records every entry of the engine's console log from the moment it is
// made (the framework's logger writes there too), keeps the newest
// `capacity` of them, and filters them by level.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/debug.h"

namespace engine {

class ConsoleLog {
 public:
  // The framework's debug lines arrive as warnings marked "[DEBUG] "; they
  // get a level of their own here.
  enum class Level { Debug = 0, Info = 1, Warning = 2, Error = 3 };
  struct Line {
    Level level;
    std::string text;
    std::size_t number;  // 1 for the first line of the run
  };

  explicit ConsoleLog(std::size_t capacity = 2000);
  ~ConsoleLog();
  ConsoleLog(const ConsoleLog&) = delete;
  ConsoleLog& operator=(const ConsoleLog&) = delete;

  void Add(LogType type, std::string_view message);
  // The kept lines of `least` and above, oldest first.
  std::vector<const Line*> Filtered(Level least) const;
  std::size_t Count(Level level) const;
  std::size_t Size() const { return _lines.size(); }
  void Clear();

  static const char* LevelName(Level level);
  static Level LevelOf(LogType type, std::string_view message);

 private:
  std::deque<Line> _lines;
  std::size_t _capacity;
  std::size_t _next = 1;
  std::size_t _counts[4] = {0, 0, 0, 0};
  int _sink = 0;
};

}  // namespace engine
