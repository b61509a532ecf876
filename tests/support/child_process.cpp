/*
 * Runs programs for tests by fork and execv. RunProcess feeds standard input through one pipe,
 * gathers the two outputs through two more and returns them with the wait status, while
 * ChildProcess keeps just the pid of a background program between Start and Stop. Both forks end
 * in Exec, which applies environment and directory in the child, so the test's own process keeps
 * its settings.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace testsupport {
namespace {

// In the child, between fork and exec.
[[noreturn]] void Exec(const ProcessOptions& options) {
  // Overwrite 0 keeps an address already in the environment; options.env is applied afterwards, so
  // the test's own value wins over both.
  setenv("DH_SETTING_HQ_BASE_URL", kNoHqUrl, 0);
  for (const auto& [name, value] : options.env) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  // Changing directory first means a relative args[0] resolves from workingDir. Exit code 126
  // marks a failed chdir, 127 a failed execv.
  if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

int ProcessResult::ExitCode() const {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

ProcessResult RunProcess(const ProcessOptions& options) {
  ProcessResult result;
  if (options.args.empty()) return result;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must drop its copy of in[1] too, or a program reading standard input would not see
    // its end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    Exec(options);
  }
  // If the parent kept out[1] or err[1] open, its reads would not reach end of file and the poll
  // loop would not finish.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    for (int fd : {in[1], out[0], err[0]}) close(fd);
    return result;
  }
  // The input goes first and whole: the programs tests run read it before
  // they write much.
  signal(SIGPIPE, SIG_IGN);
  std::size_t off = 0;
  while (off < options.input.size()) {
    ssize_t w = write(in[1], options.input.data() + off, options.input.size() - off);
    if (w <= 0) break;
    off += static_cast<std::size_t>(w);
  }
  close(in[1]);

  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string partial;
  bool killed = false;
  char buf[4096];
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (auto& p : fds) {
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(p.fd, buf, sizeof buf);
      if (n <= 0) {
        close(p.fd);
        // poll skips negative descriptors, so a finished pipe drops out while the other goes on.
        p.fd = -1;
        --open;
        continue;
      }
      if (p.fd == err[0]) {
        result.errors.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      result.out.append(buf, static_cast<std::size_t>(n));
      partial.append(buf, static_cast<std::size_t>(n));
      // One read may hold several lines or part of one: "ab\ncd" yields "ab\n" and leaves "cd" for
      // the next read.
      for (auto nl = partial.find('\n'); nl != std::string::npos; nl = partial.find('\n')) {
        result.lines.push_back(partial.substr(0, nl + 1));
        partial.erase(0, nl + 1);
      }
      if (!killed && options.killAfterLines > 0 && static_cast<int>(result.lines.size()) >= options.killAfterLines) {
        // Read on: what it printed before the signal arrived is in the pipe,
        // and a busy machine may let it go on a little.
        kill(pid, SIGKILL);
        killed = true;
      }
    }
  }
  if (!partial.empty()) result.lines.push_back(partial);
  waitpid(pid, &result.status, 0);
  return result;
}

bool ChildProcess::Start(const ProcessOptions& options) {
  // A second Start ends and reaps the earlier child before its pid is overwritten.
  Stop();
  if (options.args.empty()) return false;
  _pid = fork();
  if (_pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    Exec(options);
  }
  return _pid > 0;
}

void ChildProcess::Stop() {
  if (_pid <= 0) return;
  kill(_pid, SIGTERM);
  waitpid(_pid, nullptr, 0);
  _pid = -1;
}

}  // namespace testsupport
