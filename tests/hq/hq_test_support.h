#pragma once
// What the HQ client's end-to-end tests share: the real hq-server run as a
// child process on a free loopback port over a SQLite store in a temporary
// folder, a loopback proxy that can drop answers, and the game's side on the
// manual clock.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/test_temp_dir.h"

namespace hqtest {

inline int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

inline bool CanConnect(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(s);
  return ok;
}

// Runs a command, returns its standard output; the input is written to its
// standard input.
inline std::string Run(const std::vector<std::string>& args, const std::string& input = "") {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (!input.empty()) (void)!write(in[1], input.data(), input.size());
  close(in[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return text;
}

class HqServer {
 public:
  static constexpr const char* Secret = "test-secret-key-1";

  explicit HqServer(const engine::testing::TempDir& dir, int port = FreePort())
      : _store(dir.File("hq.sqlite")), _dir(dir.Path().string()), _port(port) {
    Admin({"create-game", "--id", "1", "--name", "Deep Haul"}, Secret);
  }
  ~HqServer() { Stop(); }

  // Writes the JSON to a file and hands it to an admin command.
  void SetJson(const std::string& command, const std::string& json) {
    std::string file = _dir + "/" + command + ".json";
    FILE* f = std::fopen(file.c_str(), "w");
    std::fputs(json.c_str(), f);
    std::fclose(f);
    Admin({command, "--id", "1", "--file", file});
  }
  std::string Admin(std::vector<std::string> args, const std::string& input = "") {
    std::vector<std::string> full{DH_HQ_SERVER_BINARY, "admin"};
    full.insert(full.end(), args.begin(), args.end());
    full.insert(full.end(), {"--store", _store});
    return Run(full, input);
  }
  std::string Report(const std::string& what) {
    return Run({DH_HQ_SERVER_BINARY, "report", what, "--game", "1", "--store", _store});
  }

  void Start() {
    _pid = fork();
    if (_pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::string port = std::to_string(_port);
      execl(DH_HQ_SERVER_BINARY, DH_HQ_SERVER_BINARY, "serve", "--address", "127.0.0.1", "--port", port.c_str(),
            "--store", _store.c_str(), "--rate-device", "0", "--rate-address", "0", "--no-access-log", nullptr);
      _exit(127);
    }
    // Bounded: five seconds for the server to listen.
    for (int i = 0; i < 500 && !CanConnect(_port); ++i) usleep(10'000);
  }
  void Stop() {
    if (_pid <= 0) return;
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
    _pid = -1;
  }
  int Port() const { return _port; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/hq"; }

 private:
  std::string _store, _dir;
  int _port;
  pid_t _pid = -1;
};

// A loopback proxy stepped from the test's frame loop: forwards each request
// to the server and its answer back, except the answers that `dropAnswer`
// picks, whose connections it closes after the server has processed them.
class DroppingProxy {
 public:
  DroppingProxy(int target, std::function<bool(const std::string& request)> dropAnswer)
      : _target(target), _dropAnswer(std::move(dropAnswer)) {
    _listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(_listen, 8);
    socklen_t len = sizeof addr;
    getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
    fcntl(_listen, F_SETFL, O_NONBLOCK);
  }
  ~DroppingProxy() { close(_listen); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/hq"; }

  // Serves whatever connection is waiting, one at a time, to its end.
  void Step() {
    int client = accept(_listen, nullptr, nullptr);
    if (client < 0) return;
    std::string request = ReadRequest(client);
    fcntl(client, F_SETFL, 0);
    Requests.push_back(request);
    int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(_target));
    std::string answer;
    if (connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      // One request per connection keeps the proxy simple.
      std::string forwarded = request;
      auto pos = forwarded.find("\r\n");
      forwarded.insert(pos + 2, "Connection: close\r\n");
      (void)!write(server, forwarded.data(), forwarded.size());
      char buf[8192];
      ssize_t n;
      while ((n = read(server, buf, sizeof buf)) > 0) answer.append(buf, static_cast<size_t>(n));
    }
    close(server);
    if (!_dropAnswer(request)) (void)!write(client, answer.data(), answer.size());
    close(client);
  }

  std::vector<std::string> Requests;
  // Called while a request is awaited: the client's side must move too.
  std::function<void()> Pump;

 private:
  std::string ReadRequest(int fd) {
    fcntl(fd, F_SETFL, O_NONBLOCK);
    std::string text;
    char buf[8192];
    for (int i = 0; i < 2000; ++i) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) text.append(buf, static_cast<size_t>(n));
      auto end = text.find("\r\n\r\n");
      if (end != std::string::npos) {
        auto cl = text.find("Content-Length: ");
        size_t length = cl == std::string::npos ? 0 : std::stoul(text.substr(cl + 16));
        if (text.size() >= end + 4 + length) break;
      }
      if (n <= 0) {
        if (Pump) Pump();
        usleep(500);
      }
    }
    return text;
  }

  int _target;
  std::function<bool(const std::string&)> _dropAnswer;
  int _listen = -1;
  int _port = 0;
};

}  // namespace hqtest

namespace hqtest {

// An HQ stand-in for answers the real server never gives: serves one
// connection at a time from the test's loop, answering each request with
// what `respond` makes of it (an empty answer stalls the connection).
class ScriptedHq {
 public:
  explicit ScriptedHq(std::function<std::string(const std::string&)> respond) : _respond(std::move(respond)) {
    _listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(_listen, 8);
    socklen_t len = sizeof addr;
    getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
    fcntl(_listen, F_SETFL, O_NONBLOCK);
  }
  ~ScriptedHq() {
    if (_conn >= 0) close(_conn);
    close(_listen);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/hq"; }

  void Step() {
    if (_conn < 0) {
      _conn = accept(_listen, nullptr, nullptr);
      if (_conn < 0) return;
      fcntl(_conn, F_SETFL, O_NONBLOCK);
      _request.clear();
      _answered = false;
    }
    char buf[8192];
    ssize_t n;
    while ((n = read(_conn, buf, sizeof buf)) > 0) _request.append(buf, static_cast<size_t>(n));
    if (n == 0 && _answered) {  // the client gave up on a stalled answer
      close(_conn);
      _conn = -1;
      return;
    }
    auto end = _request.find("\r\n\r\n");
    if (_answered || end == std::string::npos) return;
    auto cl = _request.find("Content-Length: ");
    size_t length = cl == std::string::npos ? 0 : std::stoul(_request.substr(cl + 16));
    if (_request.size() < end + 4 + length) return;
    Requests.push_back(_request);
    std::string answer = _respond(_request);
    _answered = true;
    if (answer.empty()) return;
    fcntl(_conn, F_SETFL, 0);
    size_t off = 0;
    while (off < answer.size()) {
      ssize_t w = write(_conn, answer.data() + off, answer.size() - off);
      if (w <= 0) break;
      off += static_cast<size_t>(w);
    }
    close(_conn);
    _conn = -1;
  }

  static std::string Answer(int status, const std::string& body, const std::string& headers = "") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + headers + "\r\n" + body;
  }

  // A request was taken and left without an answer.
  bool Stalling() const { return _conn >= 0 && _answered; }
  std::vector<std::string> Requests;

 private:
  std::function<std::string(const std::string&)> _respond;
  int _listen = -1, _conn = -1, _port = 0;
  std::string _request;
  bool _answered = false;
};

// An HQ stand-in on a thread of its own that answers each request `delay`
// of real time after it came, whatever the game's clock does meanwhile: a
// slow network under a game clock that races ahead.
class SlowHq {
 public:
  SlowHq(std::chrono::milliseconds delay, std::function<std::string(const std::string&)> respond)
      : _delay(delay), _respond(std::move(respond)) {
    _listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(_listen, 8);
    socklen_t len = sizeof addr;
    getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
    _thread = std::thread([this] { Serve(); });
  }
  ~SlowHq() {
    _stop = true;
    _thread.join();
    close(_listen);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/hq"; }
  int Answered() const { return _answered; }

 private:
  void Serve() {
    while (!_stop) {
      pollfd p{_listen, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int conn = accept(_listen, nullptr, nullptr);
      if (conn < 0) continue;
      std::string request;
      char buf[8192];
      pollfd c{conn, POLLIN, 0};
      while (!_stop && poll(&c, 1, 20) >= 0) {
        auto end = request.find("\r\n\r\n");
        if (end != std::string::npos) {
          auto cl = request.find("Content-Length: ");
          size_t length = cl == std::string::npos ? 0 : std::stoul(request.substr(cl + 16));
          if (request.size() >= end + 4 + length) break;
        }
        if (!(c.revents & POLLIN)) continue;
        ssize_t n = read(conn, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      std::this_thread::sleep_for(_delay);
      std::string answer = _respond(request);
      (void)!write(conn, answer.data(), answer.size());
      close(conn);
      ++_answered;
    }
  }

  std::chrono::milliseconds _delay;
  std::function<std::string(const std::string&)> _respond;
  int _listen = -1, _port = 0;
  std::atomic<bool> _stop{false};
  std::atomic<int> _answered{0};
  std::thread _thread;
};

}  // namespace hqtest
