// Several servers on one PostgreSQL behind nginx as the load balancer: one device starting on
// all of them at once gets one player; writes stay exactly once; losing a server loses nothing
// that was acknowledged and the others go on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/core/clock.h"
#include "server/core/secret.h"
#include "server/store/store.h"
#include "server/store/testing.h"

// Runs three hq-server processes on one PostgreSQL schema behind an nginx balancer and drives them
// with concurrent HTTP clients. The set-up creates the game through a store of its own, starts the
// servers on ports they report in their output, and then writes the balancer's configuration from
// those ports. The tests send their requests through a retrying helper and check the outcome by
// querying the database directly, so a lost or doubled write shows even when the answers looked
// right.
extern char** environ;

namespace hqserver {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The game row stores HashSecret of this value, while requests carry the value itself.
const char* kSecret = "cluster-secret";
constexpr int kGame = 31;

// A child process whose standard error is collected by a thread of its own.
class Child {
 public:
  // The first argument must be a path, as posix_spawn does not search PATH. If the pipe cannot be
  // made, there is neither process nor reader thread. If only the spawn fails, the reader still
  // starts, meets end of file and sets ended_, so WaitFor does not sit out its limit.
  Child(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the spawn call. The list must end
    // with a null pointer.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to be closed, or the reader would never see end of file after the
    // child exits. Closing it here also keeps the next Child from inheriting it.
    close(pipeFds[1]);
    // Started in the constructor's body, when the mutex and the condition variable already exist.
    // The lock is taken after read returns, so a quiet child never blocks WaitFor or Output.
    reader_ = std::thread([this, fd = pipeFds[0]] {
      char buf[4096];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0) {
        std::lock_guard lock(mutex_);
        output_.append(buf, static_cast<size_t>(n));
        changed_.notify_all();
      }
      close(fd);
      std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    });
  }
  // The order matters: the end of the process closes the pipe, which ends the reader's loop.
  // Joining first would wait for a process nobody has told to stop.
  ~Child() {
    Kill(SIGTERM);
    if (reader_.joinable()) reader_.join();
  }

  bool Running() const { return pid_ > 0; }
  // Sends the signal and blocks until the process has ended and is reaped. Resetting pid_ makes a
  // second call do nothing, so the destructor of a server already killed by a test cannot signal
  // an unrelated process that got the same number.
  void Kill(int sig) {
    if (pid_ <= 0) return;
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // Waits (bounded) for `text` in the output; returns the output from it to the end of its line.
  std::string WaitFor(const std::string& text, int ms) {
    std::unique_lock lock(mutex_);
    // Waits for the newline as well, because a line can arrive in pieces: a port of 40123 could
    // otherwise be read as 401. The end of the output also ends the wait.
    changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
      size_t at = output_.find(text);
      return ended_ || (at != std::string::npos && output_.find('\n', at) != std::string::npos);
    });
    size_t at = output_.find(text);
    if (at == std::string::npos) return {};
    // If time ran out before the newline came, npos minus the start exceeds the remaining length,
    // and substr returns the unfinished line.
    return output_.substr(at, output_.find('\n', at) - at);
  }
  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }

 private:
  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  bool ended_ = false;
};

// Binding to port 0 lets the kernel choose, getsockname reads the choice, and closing the socket
// frees the port for nginx to bind.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Builds a form body. Keys are written as they are, so they must need no escaping; in values
// everything but letters, digits, '-', '_' and '.' becomes a percent code, so "a b" gives "a%20b".
std::string Encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [k, v] : fields) {
    if (!out.empty()) out += '&';
    out += k + '=';
    // The byte must be unsigned: isalnum is undefined for negative values, and a negative number
    // would print more than the two hex digits that fit in buf.
    for (unsigned char c : v) {
      if (isalnum(c) || c == '-' || c == '_' || c == '.') {
        out += static_cast<char>(c);
      } else {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        out += buf;
      }
    }
  }
  return out;
}

class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<testing::TempStore>("postgres");
    HQ_REQUIRE_BACKEND(*temp_);
    if (!fs::exists(NGINX_BINARY)) GTEST_SKIP() << "nginx is not installed";
    store_ = std::make_unique<Store>(OpenDatabase(temp_->Options()));
    GameRow g;
    g.id = kGame;
    g.name = "cluster";
    g.secret = HashSecret(kSecret);
    ASSERT_TRUE(store_->CreateGame(g, SystemNowMs()));
    for (int i = 0; i < 3; ++i) StartServer();
    StartNginx();
  }

  void StartServer() {
    // Port 0 leaves the choice to the server, so several can start without agreed numbers.
    auto child = std::make_unique<Child>(std::vector<std::string>{
        HQ_SERVER_BINARY, "serve", "--port", "0", "--pg", temp_->Options().pgConnection, "--pg-schema",
        temp_->Options().pgSchema, "--pool", "4", "--threads", "8", "--io-threads", "2", "--rate-device", "0",
        "--rate-address", "0", "--trusted-proxies", "127.0.0.1", "--no-access-log",
        // Each simulated player buys a dozen times within a second: more than a player's quota.
        "--quota-receipts-per-minute", "0"});
    ASSERT_TRUE(child->Running());
    std::string line = child->WaitFor("listening on 127.0.0.1:", 15000);
    ASSERT_FALSE(line.empty()) << child->Output();
    ports_.push_back(std::atoi(line.c_str() + std::strlen("listening on 127.0.0.1:")));
    // Kept only once it listens. When an assertion above returns early, the local Child is
    // destroyed and its process ended.
    servers_.push_back(std::move(child));
  }

  void StartNginx() {
    fs::path dir = temp_->Folder();
    nginxPort_ = FreePort();
    std::ofstream conf(dir / "nginx.conf");
    if (geteuid() == 0) conf << "user root;\n";
    conf << "worker_processes 1;\ndaemon off;\nmaster_process off;\npid " << (dir / "nginx.pid").string()
         << ";\nerror_log " << (dir / "error.log").string() << " warn;\nevents { worker_connections 1024; }\n"
         << "http {\n  access_log off;\n";
    for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
      conf << "  " << t << "_temp_path " << (dir / t).string() << ";\n";
    }
    conf << "  upstream hq {\n";
    // After one failed attempt nginx leaves a server out for 30 seconds, so a killed server costs
    // few requests.
    for (int p : ports_) conf << "    server 127.0.0.1:" << p << " max_fails=1 fail_timeout=30s;\n";
    // Reusing upstream connections needs the HTTP/1.1 and empty Connection settings below. By
    // default nginx does not pass a POST to another server once it has been sent, so a request cut
    // off by a dying server comes back as an error and Send has to repeat it.
    conf << "    keepalive 16;\n  }\n"
         << "  server {\n    listen 127.0.0.1:" << nginxPort_ << ";\n"
         << "    location / {\n      proxy_pass http://hq;\n      proxy_http_version 1.1;\n"
         << "      proxy_set_header Connection \"\";\n"
         << "      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n"
         << "      proxy_connect_timeout 1s;\n      proxy_next_upstream error timeout;\n    }\n  }\n}\n";
    conf.close();
    nginx_ = std::make_unique<Child>(std::vector<std::string>{NGINX_BINARY, "-p", dir.string(), "-c",
                                                              (dir / "nginx.conf").string(), "-e",
                                                              (dir / "error.log").string()});
    ASSERT_TRUE(nginx_->Running());
    // Ready once it answers.
    httplib::Client c("127.0.0.1", nginxPort_);
    c.set_connection_timeout(0, 200000);
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
      // The request passes through nginx to a server, so a 200 shows that both work.
      auto res = c.Get("/healthz");
      up = res && res->status == 200;
      if (!up) nginx_->WaitFor("never printed", 50);  // a bounded pause while nginx starts
    }
    ASSERT_TRUE(up) << "nginx did not start: " << nginx_->Output();
  }

  void TearDown() override {
    // nginx goes first, so the balancer is gone before its servers are. Destroying each Child
    // sends SIGTERM and waits for the exit, all before the store and the database are released.
    nginx_.reset();
    servers_.clear();
  }

  // One request through nginx, sent again (bounded) until the answer is code 0, as a client
  // following the retry rule would. Returns the answer, or null when it never succeeded.
  json Send(httplib::Client& c, const std::string& op, std::vector<std::pair<std::string, std::string>> fields,
            int* attempts = nullptr) {
    // The fields were taken by value, so adding the common ones leaves the caller's list
    // unchanged; many threads pass the same batch at once.
    fields.insert(fields.begin(), {{"clientApiVersion", "1.2"}, {"secretKey", kSecret}, {"gameId", std::to_string(kGame)}});
    std::string body = Encode(fields);
    for (int i = 1; i <= 40; ++i) {
      if (attempts) *attempts = i;
      auto res = c.Post(("/hq" + op).c_str(), body, "application/x-www-form-urlencoded");
      // A lost connection or a read timeout uses up one of the 40 attempts.
      if (!res) continue;
      // Parsing without exceptions matters here: an HTML error page from nginx gives a discarded
      // value, which is not an object and leads to another attempt.
      json j = json::parse(res->body, nullptr, false);
      if (j.is_object() && j.value("ServerReturnCode", -1) == 0) return j;
      // Code 1, for example, is returned at once, while -1 or an answer without a code is sent
      // again.
      if (j.is_object() && j.value("ServerReturnCode", -1) != -1) return j;  // a refusal is final
    }
    return nullptr;
  }

  static std::vector<std::pair<std::string, std::string>> Device(const std::string& id) {
    return {{"platform", "2"}, {"environment", "3"}, {"deviceId", id}, {"userAge", "0"}, {"lang", "English"},
            {"deviceModel", "m"}, {"deviceOs", "o"}, {"clientVersion", "1.0"}};
  }

  // Reads the first column of the first row, so the query must return a row; an aggregate such as
  // COUNT does so even on an empty table.
  int64_t Scalar(const std::string& sql) {
    int64_t v = 0;
    store_->Db().Run([&](Tx& tx) { v = tx.Query(sql)[0][0].Int(); });
    return v;
  }

  // Declared first so that it outlives the store and the processes that use its database.
  std::unique_ptr<testing::TempStore> temp_;
  std::unique_ptr<Store> store_;
  std::vector<std::unique_ptr<Child>> servers_;
  std::vector<int> ports_;
  std::unique_ptr<Child> nginx_;
  int nginxPort_ = 0;
};

TEST_F(ClusterTest, OneDeviceOnAllServersAtOnceIsOnePlayer) {
  std::vector<std::thread> threads;
  // Sized before the threads start. Each thread writes only its own element, so no lock is needed,
  // and 0 marks a client that got no player.
  std::vector<int64_t> ids(30, 0);
  for (int i = 0; i < 30; ++i) {
    threads.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", nginxPort_);
      c.set_read_timeout(5);
      json a = Send(c, "/initialize", Device("shared-device"));
      if (a.is_object()) ids[static_cast<size_t>(i)] = a.value("playerId", int64_t{0});
    });
  }
  for (auto& t : threads) t.join();
  for (int64_t id : ids) EXPECT_EQ(id, ids[0]);
  // Without this check, thirty failed clients would pass the comparison above, as all their ids
  // would be 0.
  EXPECT_NE(ids[0], 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM players"), 1);
}

TEST_F(ClusterTest, OneProgressBatchOnAllServersAtOnceCountsOnce) {
  httplib::Client first("127.0.0.1", nginxPort_);
  json init = Send(first, "/initialize", Device("eager-phone"));
  ASSERT_TRUE(init.is_object());
  // Built once and only read by the threads. All thirty copies carry the same progressKey and so
  // stand for one write.
  std::vector<std::pair<std::string, std::string>> batch = {
      {"playerId", std::to_string(init["playerId"].get<int64_t>())},
      {"playerToken", init["playerToken"]},
      {"progressKey", "0123456789abcdef0123456789abcdef"},
      {"progress", R"([{"stepName":"L001","stepCount":1,"stepDuration":2,"status":1}])"}};
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int i = 0; i < 30; ++i) {
    threads.emplace_back([&] {
      httplib::Client c("127.0.0.1", nginxPort_);
      c.set_read_timeout(5);
      json p = Send(c, "/updatePlayerProgress", batch);
      if (p.is_object() && p.value("ServerReturnCode", -1) == 0) ++answered;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered.load(), 30) << "every copy is answered as delivered";
  // A single step with a count of 1 was delivered; a sum of 30 would mean that each copy had been
  // added.
  EXPECT_EQ(Scalar("SELECT SUM(attempts) FROM progress"), 1);
}

TEST_F(ClusterTest, WritesStayExactlyOnceWhenAServerIsKilled) {
  constexpr int kClients = 8;
  constexpr int kRounds = 12;
  std::atomic<int> acknowledged{0}, failed{0}, round{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c) {
    // The client number is captured by value because the loop changes it. The counters are shared
    // by reference and outlive the threads, which are joined before the test ends.
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", nginxPort_);
      client.set_read_timeout(5);
      json init = Send(client, "/initialize", Device("phone-" + std::to_string(c)));
      if (!init.is_object() || !init.contains("playerToken")) {
        ++failed;
        return;
      }
      std::string pid = std::to_string(init["playerId"].get<int64_t>());
      std::string token = init["playerToken"];
      for (int r = 0; r < kRounds; ++r) {
        // Resent under its key until answered, as the game does.
        json p = Send(client, "/updatePlayerProgress",
                      {{"playerId", pid}, {"playerToken", token}, {"progressKey", "round-" + std::to_string(r)},
                       {"progress", R"([{"stepName":"L001","stepCount":1,"stepDuration":2,"status":1}])"}});
        if (p.is_object() && p.value("ServerReturnCode", -1) == 0) ++acknowledged; else ++failed;
        // Unique for each player and round, so each round adds one session record and one payment:
        // player 5 in round 2 gets "5_1700000002".
        std::string key = pid + "_" + std::to_string(1700000000 + r);
        json records = {{"impressionDataList", {{{"k", key}, {"d", 10}, {"i", "{}"}}}}};
        json s = Send(client, "/updateSessionData", {{"playerId", pid}, {"playerToken", token}, {"sessionData", records.dump()}});
        if (!s.is_object() || s.value("ServerReturnCode", -1) != 0) ++failed;
        json pay = Send(client, "/payment",
                        {{"playerId", pid}, {"playerToken", token}, {"isSubscription", "0"},
                         {"receipt", "receipt-" + key}, {"userInitiated", "1"}});
        if (!pay.is_object() || pay.value("ServerReturnCode", -1) != 0) ++failed;
        // Counted after all three writes of the round, whether or not they succeeded.
        ++round;
      }
    });
  }
  // One server dies without warning once the clients are well under way.
  while (round.load() < kClients * kRounds / 3 && failed.load() == 0) std::this_thread::yield();
  int atKill = round.load();
  // SIGKILL cannot be caught, so the server has no chance to finish its open requests.
  servers_[0]->Kill(SIGKILL);
  for (auto& t : threads) t.join();
  EXPECT_LT(atKill, kClients * kRounds) << "the server died after the work was done";

  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(acknowledged.load(), kClients * kRounds);
  // A batch whose answer was lost with the killed server was resent to another under its key.
  EXPECT_EQ(Scalar("SELECT COALESCE(SUM(attempts), 0) FROM progress"), kClients * kRounds);
  // Eight clients with twelve rounds make 96 rows in each table; fewer would be a lost write, more
  // a repeated one.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM session_records"), kClients * kRounds);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM payments"), kClients * kRounds);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM players"), kClients);

  // The others go on.
  httplib::Client c("127.0.0.1", nginxPort_);
  // A device not seen before needs a new player, so this shows that the remaining servers still
  // accept writes.
  json after = Send(c, "/initialize", Device("late-phone"));
  ASSERT_TRUE(after.is_object());
  EXPECT_EQ(after["ServerReturnCode"], 0);
}

}  // namespace
}  // namespace hqserver
