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

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/http_client_clock.h"
#include "engine/platform/http_client_transport.h"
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
  // No port is set in `addr`, so the system picks a free one and getsockname reads it back for
  // Url. The socket already listens before the thread starts, so a client that connects early
  // waits in the queue instead of being refused.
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
  // The join comes first because Serve still uses `_listen`. It can hold the test up: Serve waits
  // up to five seconds for a connection, then up to five for each piece of the request.
  ~SlowServer() {
    _thread.join();
    close(_listen);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/hq/op"; }

 private:
  // Serves a single connection and reads only as far as the blank line that ends the headers. That
  // line may be split between two reads, so the search runs over all the text gathered so far, not
  // over the last buffer.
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
    // Real time passes here on the server's own thread, so the client's frames keep running while
    // the answer is held back.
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
  // Reset ends whatever a test left in flight, so that it can't reach the next test. The body of
  // the destructor runs before `world` is destroyed, and the real clock is restored last for tests
  // outside this fixture.
  ~HttpClientTest() override {
    engine::HttpClient::Reset();
    engine::HttpClientClock::UseRealTime();
  }
  // Frames of 1/60 s until the request ends; bounded in frames.
  void RunUntilDone(const std::shared_ptr<engine::HttpRequest>& request, ScriptedServer* server, int frames = 4000) {
    // The peer has no thread of its own here: it moves only when Step is called, so each turn
    // steps it, advances the clock and then polls. 4000 frames are about 66 game seconds, well
    // past the 5 s time-outs used here. Running out of frames is not reported, so callers check
    // IsDone themselves.
    for (int i = 0; i < frames && !request->IsDone(); ++i) {
      if (server) server->Step();
      world.Frame(1.0f / 60.0f);
      engine::HttpClient::Poll();
      if (i % 8 == 0) usleep(200);  // lets the loopback packets move between steps
    }
  }
  // With the manual clock, game time moves only by what a test passes to Frame.
  engine::World world{engine::World::ClockMode::Manual};
};

TEST_F(HttpClientTest, PostsTheFormEncodedAndReadsTheAnswer) {
  ScriptedServer server([](const std::string&) { return Answer(200, R"({"ServerReturnCode":0})"); });
  engine::HttpForm form;
  form.AddField("clientApiVersion", "1.2");
  // Holds the characters that would break a form if sent raw: the space becomes `+`, `&` becomes
  // %26 and `=` becomes %3D.
  form.AddField("deviceModel", "Pixel 7 & co=1");
  form.AddField("lang", "Türkçe+");
  auto request = engine::HttpClient::Post(server.Url(), form, 5);
  RunUntilDone(request, &server);
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Response().status, 200);
  EXPECT_EQ(request->Response().body, R"({"ServerReturnCode":0})");
  // Fields keep the order they were added in. Letters outside ASCII are escaped byte by byte in
  // UTF-8, so ü gives %C3%BC, and a literal plus becomes %2B because a bare one would read as a
  // space.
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
  // Each case gets a new server and a new request, so no answer carries over. The 302 has to come
  // back as the final status, which a followed redirect would have replaced.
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
  // Ten bytes over the limit is enough to fail. The answer itself is a good 200, so the status 0
  // and the empty body below show that the client drops the whole answer and doesn't hand over a
  // cut one.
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
  // An empty string from the script means the request is taken but never answered, which leaves
  // the time-out as the only way for it to end.
  ScriptedServer server([](const std::string&) { return std::string(); });
  auto request = engine::HttpClient::Post(server.Url(), {}, 5);
  int frames = 0;
  // Runs its own loop instead of RunUntilDone because the number of frames is the result being
  // tested.
  while (!request->IsDone() && frames < 1000) {
    server.Step();
    world.Frame(1.0f / 60.0f);
    engine::HttpClient::Poll();
    ++frames;
  }
  ASSERT_TRUE(request->IsDone());
  EXPECT_TRUE(request->Response().timedOut);
  EXPECT_EQ(request->Response().status, 0);
  // 5 s at 60 frames a second is 300 frames. The margin of 2 covers the rounding of 1/60 in float
  // and the frame on which the poll notices the time-out.
  EXPECT_NEAR(frames, 300, 2) << "five seconds of 60 frames";
}

TEST_F(HttpClientTest, ASlowAnswerArrivesWhileTheGameClockRacesAhead) {
  // A level being built: frames of two game seconds each, while the server
  // takes a tenth of a real second. Time-outs are real time, not frames.
  engine::HttpClientClock::UseRealTime();
  SlowServer server(std::chrono::milliseconds(100), Answer(200, R"({"ServerReturnCode":0})"));
  auto request = engine::HttpClient::Post(server.Url(), {}, 5);
  // Eight real seconds is longer than the request's 5 s time-out, so a wrong time-out would show
  // up as one and not as a loop that gave up first.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  int frames = 0;
  while (!request->IsDone() && std::chrono::steady_clock::now() < giveUp) {
    // Three of these frames make 6 game seconds, already past the 5 s time-out. That is why more
    // than 3 frames are expected below: fewer would prove nothing about which clock is used.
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
    // The loopback prefix up to and including the colon is 17 characters, so the port starts at
    // index 17. stoi stops at the first non-digit, so a four-digit port followed by the slash
    // still reads correctly. The server goes away with this scope, leaving a port where nobody
    // listens.
    port = std::stoi(closed.Url().substr(17, 5));
  }
  auto request = engine::HttpClient::Post("http://127.0.0.1:" + std::to_string(port) + "/hq/op", {}, 5);
  RunUntilDone(request, nullptr);
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Response().status, 0);
  EXPECT_FALSE(request->Response().error.empty());
  // A refusal and a time-out both have status 0; this flag is what tells them apart.
  EXPECT_FALSE(request->Response().timedOut);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken) {
  // There is no server to step: the scheme alone must end the request, and no file content may
  // turn up in the body.
  auto request = engine::HttpClient::Post("file:///etc/passwd", {}, 5);
  RunUntilDone(request, nullptr);
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Response().status, 0);
  EXPECT_TRUE(request->Response().body.empty());
}

// Both wires read Retry-After through the one parser.
TEST(HttpRetryAfter, OnlyWholeSecondsOfThatHeaderCount) {
  struct Case {
    const char* line;
    std::optional<int> seconds;
  } cases[] = {
      {"Retry-After: 7\r\n", 7},
      {"retry-after:\t120\r\n", 120},
      {"RETRY-AFTER:0", 0},
      {"Retry-After: -3\r\n", std::nullopt},
      {"Retry-After: Wed, 21 Oct 2026 07:28:00 GMT\r\n", std::nullopt},
      {"Retry-After: 99999999999\r\n", std::nullopt},
      {"Retry-After:\r\n", std::nullopt},
      {"Retry-After-Hint: 5\r\n", std::nullopt},
      {"X-Retry-After: 5\r\n", std::nullopt},
      {"Retry-After:", std::nullopt},
  };
  // The name must match in full up to the colon and from the start of the line, so both the longer
  // name and the X- prefix give none. So do a negative number, a date, an empty value and
  // 99999999999, which doesn't fit an int. Zero is a real value, distinct from none.
  for (const auto& c : cases)
    EXPECT_EQ(engine::HttpClientTransport::RetryAfterSeconds(c.line), c.seconds) << c.line;
}

// What a recorder is told, in order.
class RecordingTap : public engine::HttpTap {
 public:
  struct Heard {
    std::uint64_t request;
    long status;
    bool timedOut;
    bool atPost;
  };
  void Delivered(std::uint64_t request, const engine::HttpResponse& response, bool atPost) override {
    heard.push_back({request, response.status, response.timedOut, atPost});
  }
  // False means this tap only listens: requests go out on the wire and Answer has nothing to
  // supply.
  bool Plays() const override { return false; }
  bool Answer(std::uint64_t, bool, engine::HttpResponse&) override { return false; }
  std::vector<Heard> heard;
};

TEST_F(HttpClientTest, TheTapHearsEachAnswerOnceAndNotAResetsCancel) {
  RecordingTap tap;
  engine::HttpClient::SetTap(&tap);
  ScriptedServer stalled([](const std::string&) { return std::string(); });
  ScriptedServer answering([](const std::string&) { return Answer(200, "{}"); });
  auto timesOut = engine::HttpClient::Post(stalled.Url(), {}, 1);
  auto answered = engine::HttpClient::Post(answering.Url(), {}, 5);
  auto refused = engine::HttpClient::Post("file:///etc/passwd", {}, 5);
  // Request number 3, counting from 0 in the order of the posts. With a time-out of 0 it is still
  // in flight after the 1 s request to the same stalled server has ended.
  auto cancelled = engine::HttpClient::Post(stalled.Url(), {}, 0);
  for (int i = 0; i < 1000 && !(timesOut->IsDone() && answered->IsDone() && refused->IsDone()); ++i) {
    stalled.Step();
    answering.Step();
    world.Frame(1.0f / 60.0f);
    engine::HttpClient::Poll();
    if (i % 8 == 0) usleep(200);
  }
  ASSERT_TRUE(timesOut->IsDone() && answered->IsDone() && refused->IsDone());
  EXPECT_FALSE(cancelled->IsDone());
  EXPECT_EQ(engine::HttpClient::InFlight(), 1u);
  // The tap is still set during Reset, so if the cancel were reported it would appear as a fourth
  // entry in `heard`.
  engine::HttpClient::Reset();
  engine::HttpClient::SetTap(nullptr);

  EXPECT_TRUE(cancelled->IsDone());
  EXPECT_EQ(cancelled->Response().error, "cancelled");
  EXPECT_EQ(cancelled->Response().status, 0);
  EXPECT_EQ(engine::HttpClient::InFlight(), 0u);
  ASSERT_EQ(tap.heard.size(), 3u);
  std::vector<std::uint64_t> order;
  for (const auto& h : tap.heard) {
    order.push_back(h.request);
    EXPECT_FALSE(h.atPost) << h.request;
    if (h.request == 0) {
      EXPECT_TRUE(h.timedOut);
    } else if (h.request == 1) {
      EXPECT_EQ(h.status, 200);
    } else {
      EXPECT_EQ(h.status, 0);
    }
  }
  // Requests are heard in the order they end, not the order they were posted: the refused one,
  // number 2, need not wait for number 0 to time out after a second. Sorting checks that each was
  // heard exactly once.
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<std::uint64_t>{0, 1, 2}));
}

// A played-back run sends nothing: each request gets its recorded answer on
// the poll the recording says.
class PlayingTap : public engine::HttpTap {
 public:
  void Delivered(std::uint64_t, const engine::HttpResponse&, bool) override { ++delivered; }
  bool Plays() const override { return true; }
  // Asked once at the post and then on each poll. `atPost` is tested first, so the question at the
  // post doesn't count as a poll; `polls` then goes 0, 1, 2, and the third poll gets the answer.
  bool Answer(std::uint64_t request, bool atPost, engine::HttpResponse& response) override {
    asked.push_back({request, atPost});
    if (atPost || polls++ < 2) return false;
    response.status = 200;
    response.body = "recorded " + std::to_string(request);
    return true;
  }
  int polls = 0;
  int delivered = 0;
  std::vector<std::pair<std::uint64_t, bool>> asked;
};

TEST_F(HttpClientTest, APlayedBackRunSendsNothingAndGetsTheRecordedAnswer) {
  PlayingTap tap;
  engine::HttpClient::SetTap(&tap);
  ScriptedServer server([](const std::string&) { return Answer(500, "live"); });
  auto request = engine::HttpClient::Post(server.Url(), {}, 5);
  for (int i = 0; i < 5 && !request->IsDone(); ++i) {
    server.Step();
    world.Frame(1.0f / 60.0f);
    engine::HttpClient::Poll();
  }
  // Taken off before the first ASSERT, which would leave the test at once while the client still
  // pointed to a tap on this stack.
  engine::HttpClient::SetTap(nullptr);
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Response().status, 200);
  EXPECT_EQ(request->Response().body, "recorded 0");
  // The script would have answered 500, so both this empty request and the 200 above show that the
  // server was never contacted.
  EXPECT_TRUE(server.LastRequest.empty()) << server.LastRequest;
  EXPECT_EQ(tap.delivered, 0) << "a player does not record";
  // One question at the post and three on polls, the last of which was answered.
  ASSERT_EQ(tap.asked.size(), 4u);
  EXPECT_EQ(tap.asked[0], (std::pair<std::uint64_t, bool>{0, true}));
  EXPECT_EQ(tap.asked[3], (std::pair<std::uint64_t, bool>{0, false}));
}

}  // namespace
