// The HTTP client against a scripted server on a loopback port, driven on the
// manual clock: what the server receives, what the client makes of answers,
// redirects, oversized answers, stalls and refused connections.
#include "engine/platform/http_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/world.h"
#include "engine/platform/http_client_clock.h"
#include "tests/support/scripted_http_peer.h"

namespace {

// The scripted loopback peer of tests/support, with this file's default path.
class ScriptedServer : public testsupport::ScriptedHttpPeer {
 public:
  using ScriptedHttpPeer::ScriptedHttpPeer;
  std::string Url(const std::string& path = "/hq/op") const { return ScriptedHttpPeer::Url(path); }
};

std::string Answer(int status, const std::string& body, const std::string& extraHeaders = "") {
  return testsupport::ScriptedHttpPeer::Answer(status, body, extraHeaders);
}

// A server on its own thread that answers one request after `delay` of real
// time, whatever the client's frames do meanwhile.
class SlowServer {
 public:
  SlowServer(std::chrono::milliseconds delay, std::string answer) {
    _listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(_listen, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
    _thread = std::thread([this, delay, answer = std::move(answer)] { Serve(delay, answer); });
  }
  ~SlowServer() {
    _thread.join();
    close(_listen);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/hq/op"; }

 private:
  void Serve(std::chrono::milliseconds delay, const std::string& answer) {
    pollfd p{_listen, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;  // bounded: the client never came
    int conn = accept(_listen, nullptr, nullptr);
    if (conn < 0) return;
    std::string request;
    char buf[4096];
    pollfd c{conn, POLLIN, 0};
    while (request.find("\r\n\r\n") == std::string::npos && poll(&c, 1, 5000) > 0) {
      ssize_t n = read(conn, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    std::this_thread::sleep_for(delay);
    (void)!write(conn, answer.data(), answer.size());
    close(conn);
  }

  int _listen = -1;
  int _port = 0;
  std::thread _thread;
};

class HttpClientTest : public ::testing::Test {
 protected:
  // The frames stand for real time here, except where a test says otherwise.
  HttpClientTest() { engine::HttpClientClock::FollowFrames(); }
  ~HttpClientTest() override {
    engine::HttpClient::Reset();
    engine::HttpClientClock::UseRealTime();
  }
  // Frames of 1/60 s until the request ends; bounded in frames.
  void RunUntilDone(const std::shared_ptr<engine::HttpRequest>& request, ScriptedServer* server, int frames = 4000) {
    for (int i = 0; i < frames && !request->IsDone(); ++i) {
      if (server) server->Step();
      world.Frame(1.0f / 60.0f);
      engine::HttpClient::Poll();
      if (i % 8 == 0) usleep(200);  // lets the loopback packets move between steps
    }
  }
  engine::World world{engine::World::ClockMode::Manual};
};

TEST_F(HttpClientTest, PostsTheFormEncodedAndReadsTheAnswer) {
  ScriptedServer server([](const std::string&) { return Answer(200, R"({"ServerReturnCode":0})"); });
  engine::HttpForm form;
  form.AddField("clientApiVersion", "1.2");
  form.AddField("deviceModel", "Pixel 7 & co=1");
  form.AddField("lang", "Türkçe+");
  auto request = engine::HttpClient::Post(server.Url(), form, 5);
  RunUntilDone(request, &server);
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Response().status, 200);
  EXPECT_EQ(request->Response().body, R"({"ServerReturnCode":0})");
  EXPECT_EQ(server.LastBody, "clientApiVersion=1.2&deviceModel=Pixel+7+%26+co%3D1&lang=T%C3%BCrk%C3%A7e%2B");
  EXPECT_NE(server.LastRequest.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_EQ(server.LastRequest.find("Expect:"), std::string::npos) << "no 100-continue handshake";
  EXPECT_EQ(server.LastRequest.find("chunked"), std::string::npos);
  EXPECT_EQ(engine::HttpClient::InFlight(), 0u);
}

TEST_F(HttpClientTest, AnswersThatAreNotSuccessKeepTheirStatusAndHints) {
  struct Case {
    std::string answer;
    long status;
    std::optional<int> retryAfter;
  } cases[] = {
      {Answer(429, R"({"ServerReturnCode":5})", "Retry-After: 7\r\n"), 429, 7},
      {Answer(503, R"({"ServerReturnCode":-1})"), 503, std::nullopt},
      // A redirect elsewhere is reported as it is, never followed.
      {Answer(302, "", "Location: http://192.0.2.1/hq/op\r\n"), 302, std::nullopt},
  };
  for (const auto& c : cases) {
    ScriptedServer server([&](const std::string&) { return c.answer; });
    auto request = engine::HttpClient::Post(server.Url(), {}, 5);
    RunUntilDone(request, &server);
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Response().status, c.status);
    EXPECT_EQ(request->Response().retryAfterSeconds, c.retryAfter);
  }
}

TEST_F(HttpClientTest, AnAnswerOverTheLimitFails) {
  std::string huge(engine::HttpClient::MaxResponseBytes + 10, 'x');
  ScriptedServer server([&](const std::string&) { return Answer(200, huge); });
  auto request = engine::HttpClient::Post(server.Url(), {}, 0);
  RunUntilDone(request, &server);
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Response().status, 0);
  EXPECT_TRUE(request->Response().body.empty());
  EXPECT_NE(request->Response().error.find("larger than"), std::string::npos) << request->Response().error;
}

TEST_F(HttpClientTest, AStalledServerTimesOutOnTheGameClock) {
  ScriptedServer server([](const std::string&) { return std::string(); });
  auto request = engine::HttpClient::Post(server.Url(), {}, 5);
  int frames = 0;
  while (!request->IsDone() && frames < 1000) {
    server.Step();
    world.Frame(1.0f / 60.0f);
    engine::HttpClient::Poll();
    ++frames;
  }
  ASSERT_TRUE(request->IsDone());
  EXPECT_TRUE(request->Response().timedOut);
  EXPECT_EQ(request->Response().status, 0);
  EXPECT_NEAR(frames, 300, 2) << "five seconds of 60 frames";
}

TEST_F(HttpClientTest, ASlowAnswerArrivesWhileTheGameClockRacesAhead) {
  // A level being built: frames of two game seconds each, while the server
  // takes a tenth of a real second. Time-outs are real time, not frames.
  engine::HttpClientClock::UseRealTime();
  SlowServer server(std::chrono::milliseconds(100), Answer(200, R"({"ServerReturnCode":0})"));
  auto request = engine::HttpClient::Post(server.Url(), {}, 5);
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  int frames = 0;
  while (!request->IsDone() && std::chrono::steady_clock::now() < giveUp) {
    world.Frame(2.0f);
    engine::HttpClient::Poll();
    ++frames;
    usleep(1000);
  }
  ASSERT_TRUE(request->IsDone());
  EXPECT_FALSE(request->Response().timedOut) << "after " << frames * 2 << " s of game time";
  EXPECT_EQ(request->Response().status, 200);
  EXPECT_GT(frames, 3) << "the game clock passed the time-out before the answer came";
}

TEST_F(HttpClientTest, ARefusedConnectionFailsWithAnError) {
  int port;
  {
    ScriptedServer closed([](const std::string&) { return std::string(); });
    port = std::stoi(closed.Url().substr(17, 5));
  }
  auto request = engine::HttpClient::Post("http://127.0.0.1:" + std::to_string(port) + "/hq/op", {}, 5);
  RunUntilDone(request, nullptr);
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Response().status, 0);
  EXPECT_FALSE(request->Response().error.empty());
  EXPECT_FALSE(request->Response().timedOut);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken) {
  auto request = engine::HttpClient::Post("file:///etc/passwd", {}, 5);
  RunUntilDone(request, nullptr);
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Response().status, 0);
  EXPECT_TRUE(request->Response().body.empty());
}

}  // namespace
