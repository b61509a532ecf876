// The HQ client through TLS: nginx in front of hq-server with a certificate
// from a test CA made for the run. The right CA connects (and the game
// registers through it); another CA, or a certificate for another host
// name, is refused and logged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/platform/http_client.h"
#include "engine/platform/network.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/test_context.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "tests/hq/hq_test_support.h"

namespace {

// Puts a TLS-terminating nginx with a freshly made certificate in front of a plain HTTP hq-server
// and checks when the HTTP client accepts the connection. The set-up makes the certificates, then
// the server, then the proxy, as nginx needs both the files and the server's port. Two tests send
// a bare form post through a helper that selects the CA file, and the last drives the game's own
// controller frame by frame. The chosen CA travels through process-wide settings, so it has to be
// cleared after each test.
bool Sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class HqTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test body but still runs TearDown, which then stops an nginx that
    // was never started.
    if (!Sh("command -v openssl") || access(Nginx().c_str(), X_OK) != 0)
      GTEST_SKIP() << "openssl and nginx are needed (scripts/deps.sh installs them)";
    engine::Debug::SetConsoleOutput(getenv("DH_TEST_LOG") != nullptr);
    std::string d = dir.Path().string();
    // Two CAs; the server's certificate is signed by the first and names
    // 127.0.0.1 only.
    for (const char* ca : {"ca", "other"})
      ASSERT_TRUE(Sh("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=test-" + std::string(ca) +
                     " -keyout " + d + "/" + ca + ".key -out " + d + "/" + ca + ".pem"));
    ASSERT_TRUE(Sh("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + d + "/server.key -out " + d +
                   "/server.csr"));
    // openssl x509 takes the address from this extension file when it signs. It is an IP entry, so
    // "localhost" does not match the certificate although it leads to the same machine.
    FILE* ext = std::fopen((d + "/san.ext").c_str(), "w");
    std::fputs("subjectAltName=IP:127.0.0.1\n", ext);
    std::fclose(ext);
    ASSERT_TRUE(Sh("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
                   "/ca.key -CAcreateserial -days 1 -extfile " + d + "/san.ext -out " + d + "/server.pem"));

    server = std::make_unique<hqtest::HqServer>(dir);
    server->Start();
    // Chosen before the configuration is written, because both the listen line and the URL in Post
    // use it.
    tlsPort = hqtest::FreePort();
    std::string conf = d + "/nginx.conf";
    FILE* f = std::fopen(conf.c_str(), "w");
    // With no daemon and no master process nginx stays one foreground process, so stopping the
    // child stops the whole proxy. The arguments follow the placeholders: seven folders, the TLS
    // port, two folders, the server's port.
    std::fprintf(f,
                 "daemon off; master_process off; pid %s/nginx.pid; error_log %s/error.log;\n"
                 "events {}\n"
                 "http {\n"
                 "  access_log off;\n"
                 "  client_body_temp_path %s/body; proxy_temp_path %s/proxy; fastcgi_temp_path %s/fcgi;\n"
                 "  uwsgi_temp_path %s/uwsgi; scgi_temp_path %s/scgi;\n"
                 "  server {\n"
                 "    listen 127.0.0.1:%d ssl;\n"
                 "    ssl_certificate %s/server.pem; ssl_certificate_key %s/server.key;\n"
                 "    location /hq/ { proxy_pass http://127.0.0.1:%d; }\n"
                 "  }\n"
                 "}\n",
                 d.c_str(), d.c_str(), d.c_str(), d.c_str(), d.c_str(), d.c_str(), d.c_str(), tlsPort, d.c_str(),
                 d.c_str(), server->Port());
    std::fclose(f);
    testsupport::ProcessOptions options;
    // The error log is also given on the command line because nginx opens a log before it has read
    // the configuration.
    options.args = {Nginx(), "-p", d, "-e", d + "/error.log", "-c", conf};
    nginx.Start(options);
    // Up to 500 tries with pauses of 10 ms, so about five seconds.
    for (int i = 0; i < 500 && !hqtest::CanConnect(tlsPort); ++i) usleep(10'000);
    ASSERT_TRUE(hqtest::CanConnect(tlsPort)) << "nginx did not start";
  }
  void TearDown() override {
    nginx.Stop();
    engine::Settings::Unset("tls_ca_file");
    engine::HttpClient::Reset();
    engine::Debug::SetConsoleOutput(true);
  }
  static std::string Nginx() { return access("/usr/sbin/nginx", X_OK) == 0 ? "/usr/sbin/nginx" : "nginx"; }

  // The host goes into the URL and is therefore the name the certificate is checked against. The
  // request can come back unfinished after 20000 polls, at least five seconds of 250 µs pauses, so
  // callers check IsDone before they read the response.
  std::shared_ptr<engine::HttpRequest> Post(const std::string& host, const std::string& caFile) {
    engine::Settings::Set("tls_ca_file", dir.File(caFile));
    engine::HttpForm form;
    form.AddField("clientApiVersion", "1.2");
    form.AddField("secretKey", hqtest::HqServer::Secret);
    form.AddField("gameId", "1");
    auto request = engine::HttpClient::Post("https://" + host + ":" + std::to_string(tlsPort) + "/hq/initialize",
                                            form, 0);
    for (int i = 0; i < 20000 && !request->IsDone(); ++i) {
      engine::HttpClient::PollNow();
      if (!request->IsDone()) usleep(250);
    }
    return request;
  }

  // Declared first and so destroyed last: the members below keep their files in this folder.
  engine::testing::TempDir dir;
  std::unique_ptr<hqtest::HqServer> server;
  int tlsPort = 0;
  testsupport::ChildProcess nginx;
  engine::World world{engine::World::ClockMode::Manual};
};

TEST_F(HqTlsTest, TheRightCaConnects) {
  auto request = Post("127.0.0.1", "ca.pem");
  ASSERT_TRUE(request->IsDone());
  EXPECT_FALSE(request->Response().certificateRefused) << request->Response().error;
  // The server has answered (a field is missing: code 1), through TLS.
  EXPECT_EQ(request->Response().status, 400) << request->Response().error;
  EXPECT_NE(request->Response().body.find("ServerReturnCode"), std::string::npos);
}

TEST_F(HqTlsTest, AnotherCaOrAnotherHostNameIsRefusedAndLogged) {
  // Each case changes one thing: the first keeps the certified address but trusts the wrong CA,
  // the second trusts the right CA but uses a name the certificate lacks.
  struct Case {
    const char* host;
    const char* ca;
  } cases[] = {{"127.0.0.1", "other.pem"}, {"localhost", "ca.pem"}};
  for (const auto& c : cases) {
    // A new capture for each case, so the first refusal's message cannot satisfy the check for the
    // second.
    engine::LogCapture log;
    auto request = Post(c.host, c.ca);
    ASSERT_TRUE(request->IsDone());
    EXPECT_TRUE(request->Response().certificateRefused) << c.host << " " << c.ca << ": " << request->Response().error;
    EXPECT_EQ(request->Response().status, 0);
    EXPECT_TRUE(request->Response().body.empty());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "certificate of")) << c.host;
  }
}

TEST_F(HqTlsTest, TheGameRegistersThroughTls) {
  engine::Network::SetOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  ASSERT_TRUE(engine::PlayerPrefs::Open(dir.File("prefs.sqlite")));
  engine::Settings::Set("tls_ca_file", dir.File("ca.pem"));
  engine::Settings::Set("hq_game_id", "1");
  engine::Settings::Set("hq_secret_key", hqtest::HqServer::Secret);
  engine::Settings::Set("hq_base_url", "https://127.0.0.1:" + std::to_string(tlsPort) + "/hq");
  {
    // The world lives in an inner scope so that it is gone before the framework is reset and the
    // settings are removed.
    engine::World game(engine::World::ClockMode::Manual);
    engine::World::CurrentScope current(game);
    game.CreateGameObject("HQ")->AddComponent<vtx::VtxHqController>();
    // At most 600 frames, ten seconds of game time. The inner loop holds the game clock still
    // while a request is in flight, for about a second of pauses per frame, so game time does not
    // race ahead of the real network.
    for (int i = 0; i < 600 && !vtx::VtxHq::IsInitialized(); ++i) {
      game.Frame(1.0f / 60);
      for (int j = 0; j < 4000 && engine::HttpClient::InFlight() > 0; ++j) {
        engine::HttpClient::PollNow();
        if (engine::HttpClient::InFlight() > 0) usleep(250);
      }
    }
    EXPECT_TRUE(vtx::VtxHq::IsInitialized());
    EXPECT_GT(vtx::VtxHq::PlayerId(), 0);
  }
  vtx::testing::ResetFramework();
  for (const char* key : {"hq_game_id", "hq_secret_key", "hq_base_url"}) engine::Settings::Unset(key);
  engine::PlayerPrefs::Close();
  engine::Network::SetOverride(std::nullopt);
}

}  // namespace
