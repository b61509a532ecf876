#pragma once
// What the HQ client's end-to-end tests share: the real hq-server run as a
// child process on a free loopback port over a SQLite store in a temporary
// folder, a loopback proxy that can drop answers, and the game's side on the
// manual clock.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/test_temp_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback.h"
#include "tests/support/scripted_http_peer.h"

namespace hqtest {

using testsupport::CanConnect;
using testsupport::DroppingProxy;
using testsupport::FreePort;
// An HQ stand-in for answers the real server never gives.
using ScriptedHq = testsupport::ScriptedHttpPeer;

// Runs a command, returns its standard output; the input is written to its
// standard input.
inline std::string Run(const std::vector<std::string>& args, const std::string& input = "") {
  testsupport::ProcessOptions options;
  options.args = args;
  options.input = input;
  return testsupport::RunProcess(options).out;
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
    std::string port = std::to_string(_port);
    testsupport::ProcessOptions options;
    options.args = {DH_HQ_SERVER_BINARY, "serve", "--address", "127.0.0.1", "--port", port, "--store", _store,
                    "--rate-device", "0", "--rate-address", "0", "--no-access-log"};
    _process.Start(options);
    // Bounded: five seconds for the server to listen.
    for (int i = 0; i < 500 && !CanConnect(_port); ++i) usleep(10'000);
  }
  void Stop() { _process.Stop(); }
  int Port() const { return _port; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/hq"; }

 private:
  std::string _store, _dir;
  int _port;
  testsupport::ChildProcess _process;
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
