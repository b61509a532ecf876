#pragma once
// Programs run by tests: the game's binary, the HQ server, nginx. A child
// starts from the test's environment with what the test changes in it, and
// with DH_SETTING_HQ_BASE_URL at an address where nothing listens unless the
// test (or the suite, see dh_test) names one: a program a test starts never
// reaches a developer's server on the shipped address.
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Where tests find no HQ (loopback port 1; the suite gives every test the same).
inline constexpr const char* kNoHqUrl = DH_TEST_HQ_BASE_URL;

struct ProcessOptions {
  std::vector<std::string> args;  // args[0] is the program's path
  // Variables to set (a value) or remove (nullopt) in the child.
  std::map<std::string, std::optional<std::string>> env;
  std::string workingDir;  // empty: the test's own
  std::string input;       // written to its standard input, which is then closed
  // > 0: SIGKILL once it has printed that many lines on standard output
  // (what it printed before the signal arrived is still read).
  int killAfterLines = 0;
};

struct ProcessResult {
  std::vector<std::string> lines;  // standard output, line by line, each with its '\n'
  std::string out;                 // standard output as a whole
  std::string errors;              // standard error
  int status = -1;                 // the raw wait status
  // The exit code, or 128 + the signal that ended it.
  int ExitCode() const;
};

// Runs the program to its end. Both of its outputs are read as they come, so
// a child that writes much to one while the test waits on the other never
// blocks.
ProcessResult RunProcess(const ProcessOptions& options);

// A program that runs beside the test (a server) until Stop or destruction.
// Its outputs go to /dev/null.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False if it could not be started.
  bool Start(const ProcessOptions& options);
  // SIGTERM, then waits for it.
  void Stop();
  bool Running() const { return _pid > 0; }
  pid_t Pid() const { return _pid; }

 private:
  pid_t _pid = -1;
};

}  // namespace testsupport
