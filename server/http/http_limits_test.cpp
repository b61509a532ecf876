// Slow and hostile clients on loopback: each case holds many connections open in a bad way
// while a normal client keeps starting up, then checks that the server let them go.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/http/http_server.h"
#include "server/http/request_router.h"
#include "server/store/testing.h"

namespace hqserver {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

const char* kLimitsSecret = "limits-secret";
const std::string kInit =
    "clientApiVersion=1.2&secretKey=limits-secret&gameId=5&platform=2&environment=3&deviceId=normal&userAge=0"
    "&lang=English&deviceModel=m&deviceOs=o&clientVersion=1.0";

std::string Post(const std::string& path, const std::string& body, const std::string& extra = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
         extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

class Socket {
 public:
  // `from`: the loopback address to connect from (all of 127/8 is this host).
  explicit Socket(int port, const char* from = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (from) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      inet_pton(AF_INET, from, &local.sin_addr);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    int one = 1;
    if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(Socket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Socket(const Socket&) = delete;

  bool Ok() const { return fd_ >= 0; }
  void ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }
  bool Send(std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Reads until the peer closes or `ms` pass; `closed` tells which.
  std::string Read(int ms, bool* closed = nullptr, size_t until = SIZE_MAX) {
    std::string out;
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    if (closed) *closed = false;
    while (out.size() < until) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) break;
      char buf[16384];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        break;
      }
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // Whether the server closed the connection within `ms`, reading and dropping what it sent.
  bool ClosedWithin(int ms) {
    bool closed = false;
    Read(ms, &closed);
    return closed;
  }

 private:
  int fd_ = -1;
};

class HttpLimitsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A thousand connections are two thousand descriptors in this one process.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
    setrlimit(RLIMIT_NOFILE, &limit);
  }

  void SetUp() override {
    temp_ = std::make_unique<testing::TempStore>("sqlite");
    store_ = std::make_unique<Store>(OpenDatabase(temp_->Options()));
    GameRow g;
    g.id = 5;
    g.name = "limits";
    g.secret = HashSecret(kLimitsSecret);
    ASSERT_TRUE(store_->CreateGame(g, SystemNowMs()));
    ServiceOptions so;
    so.deviceRatePerSecond = 0;
    service_ = std::make_unique<Service>(*store_, so);
    log_ = std::tmpfile();
    options_.port = 0;
    options_.ioThreads = 2;
    options_.threads = 4;
    options_.addressRatePerSecond = 0;
    options_.maxConnectionsPerAddress = 0;  // every client here is 127.0.0.1 unless it says otherwise
    options_.headerTimeoutMs = 800;
    options_.keepAliveMs = 800;
    options_.bodyGraceMs = 300;
    options_.minBodyBytesPerSecond = 2000;
    options_.accessLog = log_;
  }

  void TearDown() override {
    if (server_) server_->Stop();
    if (log_) std::fclose(log_);
  }

  void Start() {
    server_ = std::make_unique<HttpServer>(*service_, options_);
    port_ = server_->Start();
  }

  // A normal client's start-up, several times over one connection: each must succeed quickly.
  void NormalClientAnswers(int times = 5) {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(2);
    client.set_read_timeout(2);
    for (int i = 0; i < times; ++i) {
      auto res = client.Post("/hq/initialize", kInit, "application/x-www-form-urlencoded");
      ASSERT_TRUE(res) << "no answer to a normal client";
      EXPECT_EQ(res->status, 200);
      EXPECT_EQ(json::parse(res->body)["ServerReturnCode"], 0);
    }
  }

  // A normal client's start-up on a connection of its own from `from`, in raw bytes.
  void NormalClientFrom(const char* from, int times = 3) {
    for (int i = 0; i < times; ++i) {
      Socket s(port_, from);
      ASSERT_TRUE(s.Ok());
      ASSERT_TRUE(s.Send(Post("/hq/initialize", kInit)));
      std::string answer = s.Read(2000, nullptr, 12);
      ASSERT_GE(answer.size(), 12u) << "no answer to a normal client from " << from;
      EXPECT_EQ(answer.substr(9, 3), "200") << answer;
    }
  }

  std::vector<Socket> Open(int n) {
    std::vector<Socket> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      out.emplace_back(port_);
      EXPECT_TRUE(out.back().Ok());
    }
    return out;
  }

  // The server closes every one of them within `ms` (each read on its own budget is bounded by
  // the overall deadline).
  void AllClosedWithin(std::vector<Socket>& sockets, int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    int open = 0;
    for (auto& s : sockets) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (!s.ClosedWithin(std::max(left, 1))) ++open;
    }
    EXPECT_EQ(open, 0) << "connections the server kept";
  }

  std::string Log() {
    std::fflush(log_);
    std::rewind(log_);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, log_)) > 0) out.append(buf, n);
    return out;
  }

  std::unique_ptr<testing::TempStore> temp_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Service> service_;
  std::unique_ptr<HttpServer> server_;
  HttpOptions options_;
  FILE* log_ = nullptr;
  int port_ = 0;
};

TEST_F(HttpLimitsTest, SlowHeadersAreCutOffAndOthersGoOn) {
  Start();
  size_t before = ResidentBytes();
  auto slow = Open(1000);
  for (auto& s : slow) s.Send("POST /hq/initialize HTTP/1.1\r\nHost: x\r\n");
  NormalClientAnswers();
  if (!kSanitized) {
    EXPECT_LT(ResidentBytes() - std::min(before, ResidentBytes()), 64u << 20);
  }
  AllClosedWithin(slow, 3000);
}

TEST_F(HttpLimitsTest, IdleKeepAliveConnectionsAreClosedAndOthersGoOn) {
  Start();
  auto idle = Open(1000);
  for (auto& s : idle) {
    s.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  for (auto& s : idle) EXPECT_NE(s.Read(2000, nullptr, 1).size(), 0u);
  EXPECT_GE(server_->OpenConnections(), 1000u);
  NormalClientAnswers();
  AllClosedWithin(idle, 3000);
}

TEST_F(HttpLimitsTest, SlowBodiesAreCutOffAndOthersGoOn) {
  Start();
  auto slow = Open(64);
  std::string header = "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nContent-Length: 2000\r\n\r\n";
  for (auto& s : slow) s.Send(header + "clientApiVersion=1");
  NormalClientAnswers();
  // 300 ms of grace plus 2000 bytes at 2000 bytes a second.
  AllClosedWithin(slow, 3000);
}

TEST_F(HttpLimitsTest, PipelinedRequestsAreAnsweredInOrder) {
  Start();
  Socket s(port_);
  std::string batch;
  for (int i = 0; i < 100; ++i) {
    batch += i % 3 == 2 ? std::string("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n") : Post("/hq/initialize", kInit);
  }
  ASSERT_TRUE(s.Send(batch));
  std::string answers;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  size_t count = 0;
  while (Clock::now() < deadline) {
    answers += s.Read(500);
    count = 0;
    for (size_t at = answers.find("HTTP/1.1 "); at != std::string::npos; at = answers.find("HTTP/1.1 ", at + 1)) ++count;
    if (count >= 100) break;
  }
  ASSERT_EQ(count, 100u);
  size_t at = 0;
  for (int i = 0; i < 100; ++i) {
    at = answers.find("HTTP/1.1 ", at);
    EXPECT_EQ(answers.substr(at + 9, 3), i % 3 == 2 ? "404" : "200") << "answer " << i;
    at += 9;
  }
  NormalClientAnswers(1);
}

TEST_F(HttpLimitsTest, EndlessHeadersAreRefusedAndMemoryStaysBounded) {
  Start();
  size_t before = ResidentBytes();
  std::vector<std::thread> attackers;
  std::atomic<int> refused{0};
  std::atomic<size_t> maxSent{0};
  // Half of them in the header, half in the trailer of a chunked body, which is held to the
  // header's limit.
  const std::string starts[] = {"POST /hq/initialize HTTP/1.1\r\nHost: x\r\n",
                                "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "3\r\na=1\r\n0\r\n"};
  for (int i = 0; i < 8; ++i) {
    attackers.emplace_back([&, i] {
      Socket s(port_);
      s.Send(starts[i % 2]);
      std::string line = "X-Filler: " + std::string(1000, 'a') + "\r\n";
      size_t sent = 0;
      // Up to 50 MB each; the server must stop it long before.
      while (sent < (50u << 20) && s.Send(line)) sent += line.size();
      std::string answer = s.Read(1000);
      if (answer.find("431") != std::string::npos || answer.empty()) ++refused;
      size_t prev = maxSent.load();
      while (sent > prev && !maxSent.compare_exchange_weak(prev, sent)) {
      }
    });
  }
  NormalClientAnswers();
  for (auto& t : attackers) t.join();
  EXPECT_EQ(refused.load(), 8);
  // What a refused client managed to push is what fits the socket buffers, not the 50 MB.
  EXPECT_LT(maxSent.load(), 50u << 20);
  if (!kSanitized) {
    EXPECT_LT(ResidentBytes() - std::min(before, ResidentBytes()), 64u << 20);
  }
  NormalClientAnswers(1);
}

TEST_F(HttpLimitsTest, ConnectionsBeyondTheLimitAreRefused) {
  options_.maxConnections = 20;
  Start();
  auto held = Open(20);
  for (auto& s : held) s.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
  for (auto& s : held) s.Read(2000, nullptr, 1);
  Socket extra(port_);
  EXPECT_TRUE(extra.ClosedWithin(2000));
  held.clear();  // once they go, a new client is served
  auto deadline = Clock::now() + std::chrono::seconds(3);
  while (server_->OpenConnections() > 0 && Clock::now() < deadline) std::this_thread::yield();
  NormalClientAnswers(1);
}

// One request in raw bytes and its answer's status line and body; the connection is then done.
struct Exchange {
  const char* name;
  std::string request;
  int status;
  int code;  // -99: no JSON expected
};

TEST_F(HttpLimitsTest, FramingAndBodyRules) {
  // A route beside the operations, as the dashboard's sign-in is: it is framed by the same code.
  options_.extraRoutes.push_back(ExtraRoute{"/dashboard", 8 * 1024, [](const PlainRequest&) {
                                              PlainResponse r;
                                              r.body = R"({"ServerReturnCode":0})";
                                              return r;
                                            }});
  Start();
  std::string body = kInit;
  std::string chunked = "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nTrailer: X-T\r\n\r\n" +
                        [&] {
                          char size[16];
                          std::snprintf(size, sizeof size, "%zx", body.size());
                          return std::string(size);
                        }() +
                        "\r\n" + body + "\r\n0\r\nX-T: done\r\n\r\n";
  std::vector<Exchange> cases = {
      {"form", Post("/hq/initialize", body), 200, 0},
      {"chunked with trailers", chunked, 200, 0},
      {"multipart",
       "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
       "Content-Length: 9\r\n\r\n--b\r\n--b--",
       415, 1},
      {"two content lengths", "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\na=1&", 400, 1},
      {"header over 8 KB", "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'b') + "\r\n\r\n", 431, 1},
      {"too many header fields",
       [] {
         std::string r = "GET /healthz HTTP/1.1\r\nHost: x\r\n";
         for (int i = 0; i < 80; ++i) r += "X-" + std::to_string(i) + ": v\r\n";
         return r + "\r\n";
       }(),
       431, 1},
      {"body over the limit", "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nContent-Length: 300000\r\n\r\n" + std::string(1000, 'a'), 413, 7},
      {"bad request line", "BREW /pot\x01 HTTP/1.1\r\n\r\n", 400, 1},
      {"trailer field over 64 KB",
       "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\nX-T: " +
           std::string(70000, 't') + "\r\n\r\n",
       431, 1},
      {"trailer field over 64 KB at sign-in",
       "POST /dashboard/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\nX-T: " +
           std::string(70000, 't') + "\r\n\r\n",
       431, 1},
      {"trailer over the header limit",
       "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\n" +
           [] {
             std::string t;
             for (int i = 0; i < 200; ++i) t += "X-" + std::to_string(i) + ": " + std::string(60, 'v') + "\r\n";
             return t;
           }() + "\r\n",
       431, 1},
      {"too many trailer fields",
       "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\n" +
           [] {
             std::string t;
             for (int i = 0; i < 80; ++i) t += "X-" + std::to_string(i) + ": v\r\n";
             return t;
           }() + "\r\n",
       431, 1},
      {"chunk size line over the header limit",
       "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3;ext=" +
           std::string(20000, 'e') + "\r\na=1\r\n0\r\n\r\n",
       431, 1},
      {"gzip coding", "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n" + body, 400, 1},
      {"identity coding", "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: identity\r\n\r\n" + body,
       400, 1},
      {"unknown coding", "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: foo\r\n\r\n" + body, 400, 1},
      {"chunked then gzip",
       "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n", 400, 1},
      {"two coding fields",
       "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n"
       "0\r\n\r\n",
       400, 1},
      {"a lookalike coding with a length",
       "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body,
       400, 1},
      {"chunked with a length",
       "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n"
       "0\r\n\r\n",
       400, 1},
      {"a folded coding with a length",
       "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding:\r\n chunked\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body,
       400, 1},
  };
  for (const auto& c : cases) {
    Socket s(port_);
    ASSERT_TRUE(s.Send(c.request)) << c.name;
    s.ShutdownWrite();
    std::string answer = s.Read(3000, nullptr);
    ASSERT_GE(answer.size(), 12u) << c.name;
    EXPECT_EQ(answer.substr(9, 3), std::to_string(c.status)) << c.name << ": " << answer.substr(0, 80);
    size_t at = answer.find("\r\n\r\n");
    json j = json::parse(answer.substr(at == std::string::npos ? 0 : at + 4), nullptr, false);
    EXPECT_EQ(j.value("ServerReturnCode", -99), c.code) << c.name;
  }
  NormalClientAnswers(1);
}

// A body whose framing is refused must never run as the next request on the connection.
TEST_F(HttpLimitsTest, RefusedFramingSmugglesNothing) {
  Start();
  const std::string smuggled = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  for (const char* coding : {"gzip", "identity", "foo", "chunked, gzip", "xchunked"}) {
    Socket s(port_);
    ASSERT_TRUE(s.Send("POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: " + std::string(coding) +
                       "\r\n\r\n" + smuggled));
    bool closed = false;
    std::string answer = s.Read(2000, &closed);
    EXPECT_TRUE(closed) << coding;
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 400") << coding;
    EXPECT_EQ(answer.find("\"status\":\"ok\""), std::string::npos) << coding << ": the body ran as a request";
  }
  NormalClientAnswers(1);
}

// Fields longer than the parser's field table holds, under a header limit raised past them:
// refused, never thrown out of the parser (which ended the process).
TEST_F(HttpLimitsTest, FieldsBeyondTheFieldTableAreRefused) {
  options_.maxHeaderBytes = 1 << 20;
  Start();
  std::vector<Exchange> cases = {
      {"header field", "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(70000, 'b') + "\r\n\r\n", 431, 1},
      {"header field name", "GET /healthz HTTP/1.1\r\nHost: x\r\nX-" + std::string(70000, 'n') + ": v\r\n\r\n", 431, 1},
      {"trailer field",
       "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\nX-T: " +
           std::string(70000, 't') + "\r\n\r\n",
       431, 1},
  };
  for (const auto& c : cases) {
    Socket s(port_);
    ASSERT_TRUE(s.Send(c.request)) << c.name;
    s.ShutdownWrite();
    std::string answer = s.Read(3000, nullptr);
    ASSERT_GE(answer.size(), 12u) << c.name;
    EXPECT_EQ(answer.substr(9, 3), std::to_string(c.status)) << c.name;
    NormalClientAnswers(1);
  }
}

// One address holds at most its share of the connections; another address is served beside it.
TEST_F(HttpLimitsTest, OneAddressCannotTakeEveryConnection) {
  options_.maxConnections = 100;
  options_.maxConnectionsPerAddress = 30;
  options_.headerTimeoutMs = 5000;
  options_.keepAliveMs = 5000;
  Start();
  auto idle = Open(80);
  for (auto& s : idle) s.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
  int answered = 0;
  for (auto& s : idle) answered += s.Read(1000, nullptr, 12).size() >= 12 ? 1 : 0;
  EXPECT_EQ(answered, 30);
  EXPECT_LE(server_->OpenConnections(), 30u);
  NormalClientFrom("127.0.0.2");
}

// A full server lets the connection go that has waited longest for a request, so a new
// client is served rather than refused.
TEST_F(HttpLimitsTest, AFullServerClosesTheOldestIdleConnection) {
  options_.maxConnections = 20;
  options_.headerTimeoutMs = 5000;
  options_.keepAliveMs = 5000;
  Start();
  auto idle = Open(20);
  for (auto& s : idle) {
    s.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    s.Read(2000, nullptr, 12);
    // One at a time, each back to waiting before the next, so the first is the oldest
    // however the server's threads are scheduled (bounded).
    for (auto until = Clock::now() + std::chrono::seconds(2); server_->IdleConnections() < idle.size() && Clock::now() < until;)
      std::this_thread::yield();
  }
  NormalClientFrom("127.0.0.2", 1);
  EXPECT_TRUE(idle.front().ClosedWithin(3000));
  EXPECT_FALSE(idle.back().ClosedWithin(100));
}

TEST_F(HttpLimitsTest, HealthChecksAreRateLimited) {
  options_.addressRatePerSecond = 1;
  options_.addressBurst = 2;
  Start();
  Socket s(port_);
  std::string answers;
  s.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\nGET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
         "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
  answers = s.Read(2000);
  EXPECT_NE(answers.find("HTTP/1.1 429"), std::string::npos) << answers;
  EXPECT_NE(answers.find("Retry-After"), std::string::npos) << answers;
  NormalClientFrom("127.0.0.2", 1);
}

// The minimum body rate holds over every window, not only as one deadline for the whole body:
// a client sending a byte now and then is cut off within a window, not after the time its
// declared length would take at that rate.
TEST_F(HttpLimitsTest, ABodyBelowTheRateIsCutOffWithinAWindow) {
  options_.bodyGraceMs = 300;
  options_.minBodyBytesPerSecond = 2000;
  Start();
  // 100,000 bytes at 2,000 a second would have been 50 s.
  Socket s(port_);
  ASSERT_TRUE(s.Send("POST /hq/initialize HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" +
                     std::string(1000, 'a')));
  auto began = Clock::now();
  bool closed = false;
  while (!closed && Clock::now() - began < std::chrono::seconds(5)) {
    closed = s.ClosedWithin(50);  // between bytes, the server has its chance to close
    if (!closed) s.Send("a");
  }
  EXPECT_TRUE(closed);
  // A body that keeps the rate is read however long it takes.
  Socket steady(port_);
  std::string body = kInit + "&" + std::string(3000, 'x') + "=1";
  ASSERT_TRUE(steady.Send("POST /hq/initialize HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n"));
  for (size_t at = 0; at < body.size(); at += 200) {
    EXPECT_FALSE(steady.ClosedWithin(40));
    ASSERT_TRUE(steady.Send(body.substr(at, 200)));
  }
  std::string answer = steady.Read(2000, nullptr, 12);
  ASSERT_GE(answer.size(), 12u);
  EXPECT_EQ(answer.substr(9, 3), "200");
  NormalClientAnswers(1);
}

// Out of descriptors, the server neither spins on its listening socket nor leaves a new client
// waiting: it lets the oldest idle connection go and accepts.
TEST_F(HttpLimitsTest, OutOfDescriptorsTheOldestIdleConnectionMakesRoom) {
  options_.headerTimeoutMs = 10000;
  options_.keepAliveMs = 10000;
  Start();
  auto idle = Open(20);
  for (auto& s : idle) {
    s.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    s.Read(2000, nullptr, 12);
  }
  // Every descriptor but one taken: the client's socket gets it, the server's accept finds none.
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  std::vector<int> filler;
  rlimit low = saved;
  int probe = ::dup(0);
  low.rlim_cur = static_cast<rlim_t>(probe + 64);
  ::close(probe);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  for (int fd; (fd = ::dup(0)) >= 0;) filler.push_back(fd);
  ::close(filler.back());
  filler.pop_back();
  std::string answer;
  {
    Socket client(port_);
    if (client.Ok()) {
      client.Send(Post("/hq/initialize", kInit));
      answer = client.Read(3000, nullptr, 12);
    }
  }
  for (int fd : filler) ::close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_GE(answer.size(), 12u) << "a new client was left waiting";
  EXPECT_EQ(answer.substr(9, 3), "200");
  EXPECT_TRUE(idle.front().ClosedWithin(3000));
  NormalClientAnswers(1);
}

// A length refused once the header is in names its request in the log, not "bad request line".
TEST_F(HttpLimitsTest, ARefusedLengthIsLoggedUnderItsRequest) {
  Start();
  Socket s(port_);
  s.Send("POST /hq/initialize HTTP/1.1\r\nHost: x\r\nContent-Length: 300000\r\n\r\n" + std::string(1000, 'a'));
  s.ShutdownWrite();
  EXPECT_EQ(s.Read(2000).substr(0, 12), "HTTP/1.1 413");
  std::string log = Log();
  EXPECT_NE(log.find("POST /hq/initialize 413 code=7"), std::string::npos) << log;
  EXPECT_EQ(log.find("bad request line"), std::string::npos) << log;
}

TEST_F(HttpLimitsTest, LogLinesCarryNoRequestBytes) {
  Start();
  // A body that runs into the next request: the secret and form must never reach the log.
  std::vector<std::string> requests = {
      "POST /hq/initialize HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n" + kInit,
      "secretKey=limits-secret&x=1 HTTP/1.1\r\n\r\n",
      "GET /he\x1b[2Jalthz\x7f HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET /hq/%1b%5b31m HTTP/1.1\r\nHost: x\r\n\r\n",
  };
  for (const auto& r : requests) {
    Socket s(port_);
    s.Send(r);
    s.ShutdownWrite();
    s.Read(1000);
  }
  std::string log = Log();
  EXPECT_EQ(log.find(kLimitsSecret), std::string::npos) << log;
  EXPECT_EQ(log.find("deviceId"), std::string::npos) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_EQ(log.find('\x7f'), std::string::npos) << log;
  EXPECT_NE(log.find("bad request line"), std::string::npos) << log;
  // Every line is one access line, whatever the requests held.
  std::istringstream lines(log);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_NE(line.find(" code="), std::string::npos) << line;
  }
  EXPECT_EQ(count, 5);  // the desynchronised rest of the first request is a line of its own
}

TEST_F(HttpLimitsTest, TrustedProxyNamesTheClient) {
  options_.addressRatePerSecond = 1;
  options_.addressBurst = 1;
  options_.trustedProxies = {"127.0.0.1"};
  Start();
  auto send = [&](const std::string& forwarded) {
    Socket s(port_);
    s.Send(Post("/hq/initialize", kInit, "X-Forwarded-For: " + forwarded + "\r\n"));
    return s.Read(2000, nullptr, 12).substr(9, 3);
  };
  EXPECT_EQ(send("10.0.0.1"), "200");
  EXPECT_EQ(send("10.0.0.1"), "429");
  EXPECT_EQ(send("10.0.0.2"), "200");               // another phone behind the same balancer
  EXPECT_EQ(send("10.0.0.2, 10.0.0.1"), "429");     // the last hop is the one the proxy saw
}

TEST_F(HttpLimitsTest, UntrustedPeersCannotChooseTheirAddress) {
  options_.addressRatePerSecond = 1;
  options_.addressBurst = 1;
  Start();
  auto send = [&](const std::string& forwarded) {
    Socket s(port_);
    s.Send(Post("/hq/initialize", kInit, "X-Forwarded-For: " + forwarded + "\r\n"));
    return s.Read(2000, nullptr, 12).substr(9, 3);
  };
  EXPECT_EQ(send("10.0.0.1"), "200");
  EXPECT_EQ(send("10.0.0.2"), "429");
}

TEST_F(HttpLimitsTest, ServeBytesTakesTheConnectionsPath) {
  RequestRouter router(*service_, options_);
  std::string out = router.ServeBytes(Post("/hq/initialize", kInit) + "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n" +
                                          "GET /x HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nabcde",
                                      "127.0.0.1");
  EXPECT_NE(out.find("\"playerId\":"), std::string::npos);
  EXPECT_NE(out.find("\"status\":\"ok\""), std::string::npos);
  EXPECT_NE(out.find("HTTP/1.1 404"), std::string::npos);
  EXPECT_EQ(router.ServeBytes("NOT HTTP\r\n\r\n", "127.0.0.1").substr(0, 12), "HTTP/1.1 400");
}

}  // namespace
}  // namespace hqserver
