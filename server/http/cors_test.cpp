// Pages of other origins (the browser build served from a phone's network) read the service's
// answers only when their origin is named in the settings: the real server on loopback, asked
// as a browser asks.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "server/http/http_server.h"
#include "server/store/testing.h"

namespace hqserver {
namespace {

// Runs a server over a temporary SQLite store and compares the status and CORS headers of its
// answers with the list of origins it was given. SetUp prepares the store, the service and the
// options but no server; a test calls Start with its origins before any Send, because Start
// creates both the server and the client. The last test skips Start and only constructs servers,
// expecting each construction to throw.
const char* kCorsSecret = "cors-secret";
// The gameId and secretKey must match the row that SetUp creates, or the posts expected to give
// 200 would be refused.
const std::string kCorsInit =
    "clientApiVersion=1.2&secretKey=cors-secret&gameId=9&platform=2&environment=3&deviceId=page&userAge=0"
    "&lang=English&deviceModel=m&deviceOs=o&clientVersion=1.0";
// Scheme, host and port together make the origin, so the cases below change one part at a time to
// get a different origin.
const char* kPage = "http://192.168.1.20:8765";

class CorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<testing::TempStore>("sqlite");
    store_ = std::make_unique<Store>(OpenDatabase(temp_->Options()));
    GameRow g;
    g.id = 9;
    g.name = "cors";
    // The row holds the hash while the form sends the plain text, so both must come from the same
    // secret.
    g.secret = HashSecret(kCorsSecret);
    ASSERT_TRUE(store_->CreateGame(g, SystemNowMs()));
    ServiceOptions so;
    // Every post comes from one device id and one address, so a rate limit cutting in here or in
    // the HTTP options would turn expected statuses into 429.
    so.deviceRatePerSecond = 0;
    service_ = std::make_unique<Service>(*store_, so);
    // Port 0 lets the system pick a free port; Start passes the one chosen to the client.
    options_.port = 0;
    options_.ioThreads = 1;
    options_.threads = 2;
    options_.addressRatePerSecond = 0;
    options_.accessLog = nullptr;
    // The dashboard's place: another origin's page must not read it either.
    options_.extraRoutes.push_back(ExtraRoute{"/dashboard", 1024, [](const PlainRequest&) {
                                                PlainResponse r;
                                                r.status = 200;
                                                r.body = "dashboard";
                                                return r;
                                              }});
  }
  void TearDown() override {
    // No server exists when a test never called Start or when SetUp failed early.
    if (server_) server_->Stop();
  }

  void Start(std::vector<std::string> origins) {
    // The origins must be in the options before the server is constructed, since the constructor
    // is what checks them.
    options_.corsOrigins = std::move(origins);
    server_ = std::make_unique<HttpServer>(*service_, options_);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Start());
  }

  httplib::Result Send(const std::string& method, const std::string& path, const std::string& origin,
                       httplib::Headers headers = {}) {
    // An empty origin sends no header at all, which differs from the literal "null" that a
    // sandboxed frame sends.
    if (!origin.empty()) headers.emplace("Origin", origin);
    if (method == "OPTIONS") return client_->Options(path, headers);
    if (method == "GET") return client_->Get(path, headers);
    // Any other method name ends up here, and the start-up form is the body whatever the path.
    return client_->Post(path, headers, kCorsInit, "application/x-www-form-urlencoded");
  }

  // Members are destroyed in reverse order, so the client and server go before the service, store
  // and temporary files they rest on.
  std::unique_ptr<testing::TempStore> temp_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Service> service_;
  std::unique_ptr<HttpServer> server_;
  std::unique_ptr<httplib::Client> client_;
  HttpOptions options_;
};

TEST_F(CorsTest, OnlyNamedOriginsGetTheHeaders) {
  // Written as an operator might: the case of the scheme and host does not matter.
  Start({"http://page.example", "HTTP://192.168.1.20:8765"});
  struct Case {
    const char* what;
    std::string method, path, origin;
    int status;
    // Independent of the status: a request from an unnamed origin is still carried out and may
    // answer 200, but lacks the headers that let a browser's page read it.
    bool allowed;
  };
  const Case cases[] = {
      {"a named origin's form post", "POST", "/hq/initialize", kPage, 200, true},
      {"the other named origin", "POST", "/hq/initialize", "http://page.example", 200, true},
      // Answered on a worker, not on the I/O thread: the same headers.
      {"a named origin's refused post", "POST", "/hq/updateSession", kPage, 400, true},
      {"a named origin's wrong method", "GET", "/hq/initialize", kPage, 405, true},
      {"a named origin's health check", "GET", "/healthz", kPage, 200, true},
      {"another origin", "POST", "/hq/initialize", "http://evil.example", 200, false},
      {"a named origin as a prefix", "POST", "/hq/initialize", std::string(kPage) + ".evil.example", 200, false},
      {"another port", "POST", "/hq/initialize", "http://192.168.1.20:8766", 200, false},
      {"another scheme", "POST", "/hq/initialize", "https://192.168.1.20:8765", 200, false},
      {"a sandboxed frame", "POST", "/hq/initialize", "null", 200, false},
      {"no origin (the game itself)", "POST", "/hq/initialize", "", 200, false},
      {"a named origin on the dashboard", "GET", "/dashboard/", kPage, 200, false},
      {"a named origin on an unknown path", "POST", "/nowhere", kPage, 404, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto res = Send(c.method, c.path, c.origin);
    // The result is empty when no answer came, so this must stop the test before the result is
    // dereferenced.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "");
    // Vary tells caches that the answer depends on the request's origin.
    EXPECT_EQ(res->has_header("Vary"), c.allowed);
    EXPECT_EQ(res->get_header_value("Access-Control-Expose-Headers"), c.allowed ? "Retry-After" : "");
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Credentials"));
  }
}

TEST_F(CorsTest, APreflightIsAnsweredForNamedOriginsOnly) {
  Start({kPage});
  const httplib::Headers asks{{"Access-Control-Request-Method", "POST"},
                              {"Access-Control-Request-Headers", "content-type"}};
  auto ok = Send("OPTIONS", "/hq/updatePlayerProgress", kPage, asks);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 204);
  EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Origin"), kPage);
  EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Methods"), "POST");
  EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Headers"), "Content-Type");
  EXPECT_FALSE(ok->get_header_value("Access-Control-Max-Age").empty());
  EXPECT_TRUE(ok->body.empty());
  // The connection carries on: the post that follows the preflight.
  auto post = Send("POST", "/hq/initialize", kPage);
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 200);

  // The allowed methods follow the path: POST for an operation, GET and HEAD for the health check.
  auto health = Send("OPTIONS", "/healthz", kPage, {{"Access-Control-Request-Method", "GET"}});
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 204);
  EXPECT_EQ(health->get_header_value("Access-Control-Allow-Methods"), "GET, HEAD");

  for (const auto& [what, origin, path] : {std::tuple{"another origin", "http://evil.example", "/hq/initialize"},
                                           std::tuple{"the dashboard", kPage, "/dashboard/"},
                                           std::tuple{"an unknown path", kPage, "/nowhere"}}) {
    SCOPED_TRACE(what);
    auto refused = Send("OPTIONS", path, origin, asks);
    ASSERT_TRUE(refused);
    // Only "not 204" is required, so each path may refuse with its own status.
    EXPECT_NE(refused->status, 204);
    EXPECT_FALSE(refused->has_header("Access-Control-Allow-Origin"));
    EXPECT_FALSE(refused->has_header("Access-Control-Allow-Methods"));
  }
  // An OPTIONS that is no preflight is the method it always was.
  auto plain = Send("OPTIONS", "/hq/initialize", kPage);
  ASSERT_TRUE(plain);
  // Without Access-Control-Request-Method the same path and origin get 405 instead of 204.
  EXPECT_EQ(plain->status, 405);
}

TEST_F(CorsTest, NoOriginsNoHeaders) {
  Start({});
  auto post = Send("POST", "/hq/initialize", kPage);
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 200);
  EXPECT_FALSE(post->has_header("Access-Control-Allow-Origin"));
  EXPECT_FALSE(post->has_header("Vary"));
  // With an empty list even a complete preflight is treated as a plain OPTIONS, hence 405.
  auto preflight = Send("OPTIONS", "/hq/initialize", kPage, {{"Access-Control-Request-Method", "POST"}});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 405);
  EXPECT_FALSE(preflight->has_header("Access-Control-Allow-Origin"));
}

TEST_F(CorsTest, WildcardsAndPathsAreRefusedAtStart) {
  // Each entry is tried alone. Even a lone trailing slash is refused, and the last entry shows
  // that two origins cannot share one string.
  for (const char* origin : {"*", "null", "http://", "page.example", "http://page.example/", "http://page.example/x",
                             "ftp://page.example", "http://*.example", "http://page.example, http://x"}) {
    SCOPED_TRACE(origin);
    options_.corsOrigins = {origin};
    EXPECT_THROW(HttpServer(*service_, options_), std::invalid_argument);
  }
}

}  // namespace
}  // namespace hqserver
