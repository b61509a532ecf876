/*
 * Points the process's stderr at a temporary file, logs through Debug and the sink, then compares
 * the file's whole text, so a missing, doubled or reordered line fails. The line format is also
 * checked on its own, without any output.
 */
#include "engine/platform/log_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>

#include "engine/platform/test_temp_dir.h"

namespace engine {
namespace {

// What reaches the process's stderr (the descriptor itself, as a terminal or
// the browser's console sees it) while it lives.
class StderrFile {
 public:
  // The first flush sends text already buffered to the old stderr, not into the file. `_saved`
  // keeps a copy of the old descriptor for Stop.
  explicit StderrFile(std::string path) : _path(std::move(path)) {
    std::fflush(stderr);
    _saved = dup(STDERR_FILENO);
    int fd = open(_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  std::string Stop() {
    std::fflush(stderr);
    // Setting `_saved` to -1 lets the destructor call Stop again without restoring twice.
    if (_saved >= 0) {
      dup2(_saved, STDERR_FILENO);
      close(_saved);
      _saved = -1;
    }
    std::ifstream in(_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  ~StderrFile() { Stop(); }

 private:
  std::string _path;
  int _saved = -1;
};

TEST(LogSinkTest, TheConsoleLogWritesThroughTheSinkOnceAndStaysMutable) {
  testing::TempDir dir;
  LogSink::Install();
  std::string seen;
  {
    StderrFile err(dir.File("stderr.txt"));
    Debug::LogWarning("the cart is full");
    Debug::Log("a plain line");
    Debug::SetConsoleOutput(false);
    Debug::LogError("muted");
    Debug::SetConsoleOutput(true);
    // The level drops the warning below, though output is on again.
    Debug::SetConsoleLevel(LogType::Error);
    Debug::LogWarning("below the level");
    Debug::SetConsoleLevel(LogType::Log);
    LogSink::Write(LogType::Exception, "written directly");
    seen = err.Stop();
  }
  // The writer is shared by the whole process, so it is cleared for later tests.
  Debug::SetConsoleWriter(nullptr);
  EXPECT_EQ(seen,
            "[warning] the cart is full\n"
            "[info] a plain line\n"
            "[exception] written directly\n");
}

TEST(LogSinkTest, ALineIsTheTypeInBracketsAndTheMessage) {
  const std::pair<LogType, const char*> cases[] = {
      {LogType::Log, "[info] m"},
      {LogType::Warning, "[warning] m"},
      {LogType::Error, "[error] m"},
      {LogType::Exception, "[exception] m"},
  };
  for (const auto& [type, line] : cases) EXPECT_EQ(LogSink::Line(type, "m"), line);
}

}  // namespace
}  // namespace engine
