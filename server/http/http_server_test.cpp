/*
 * Runs the server end to end: requests travel over a loopback socket through HttpServer and
 * Service into a real store, and the tests check both the answers and the rows, read back with
 * SQL. Fixture tests begin with one game, number 77, and a clock that stands still until a test
 * advances it, so limits and caches behave the same on every run. Quotas, validator and I/O thread
 * count take effect only when StartServer runs, so a test sets them first and then restarts. Two
 * tests outside the fixture build their own server, to lock a SQLite store and to cut PostgreSQL
 * off through a relay.
 */
#include "server/http/http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <regex>
#include <fstream>
#include <thread>
#include <vector>

#include "server/store/testing.h"

namespace hqserver {
namespace {

using nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Milliseconds, as the clock and the store's time columns count them; the session keys below carry
// the same instant in seconds, 1700000000.
constexpr int64_t kStart = 1'700'000'000'000;
const char* kSecret = "game-secret-77";

// Builds a form body by escaping every byte outside the unreserved set, so a space goes out as %20
// and not as a plus sign. Tabs, invalid UTF-8 and zero bytes can therefore be sent deliberately:
// "a\tb" becomes "a%09b". The order of the fields is kept.
std::string Encode(const Fields& fields) {
  std::string out;
  for (const auto& [k, v] : fields) {
    if (!out.empty()) out += '&';
    for (const std::string* s : {&k, &v}) {
      // Unsigned matters twice: isalnum is undefined for negative values, and a byte such as 0xff
      // must print as %FF rather than as a sign-extended number.
      for (unsigned char c : *s) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
          out += static_cast<char>(c);
        } else {
          // Room for the percent sign, two hex digits and the terminating zero.
          char buf[4];
          std::snprintf(buf, sizeof buf, "%%%02X", c);
          out += buf;
        }
      }
      // Compares addresses, not text, so the equals sign follows the key even when key and value
      // are the same string.
      if (s == &k) out += '=';
    }
  }
  return out;
}

// What the tests look at in a response. The status stays 0 when the connection gave no answer at
// all, which matches no expected HTTP status.
struct Answer {
  int status = 0;
  json body;
  std::string retryAfter;
};

class HttpServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Creates the store and its single game before starting the server with both rate limits off. A
  // failed ASSERT leaves this method early, so the later members may still be null when TearDown
  // runs.
  void SetUp() override {
    temp_ = std::make_unique<testing::TempStore>(GetParam());
    HQ_REQUIRE_BACKEND(*temp_);
    store_ = std::make_unique<Store>(OpenDatabase(temp_->Options()));
    GameRow g;
    g.id = 77;
    g.name = "test";
    // The store gets the hash, while requests carry the plain secret.
    g.secret = HashSecret(kSecret);
    g.gameSettings = R"({"trackProgress":true,"liveTuneEnabled":true})";
    g.remoteSettings = R"({"speed":1,"color":"red"})";
    ASSERT_TRUE(store_->CreateGame(g, kStart));
    // An unnamed file that the system deletes on close; the server writes to it and Log reads it
    // back.
    log_ = std::tmpfile();
    StartServer();
  }

  // Takes things down from the outside in: the client's connection, then the server, then the
  // service the server refers to. The log is closed last because the server was given a pointer to
  // it.
  void TearDown() override {
    client_.reset();
    if (server_) server_->Stop();
    server_.reset();
    service_.reset();
    if (log_) std::fclose(log_);
  }

  // Replaces service, server and client while keeping the store and the log, so players created
  // earlier survive a restart but the port and the client's connection are new. A rate of 0 turns
  // that limit off, which the tests sending many requests under a frozen clock depend on.
  void StartServer(double addressRate = 0, double deviceRate = 0) {
    client_.reset();  // an idle keep-alive connection would hold the old server's worker
    // The old server must be stopped before its service is replaced further down, because it was
    // built on a reference to that service.
    if (server_) server_->Stop();
    ServiceOptions so;
    so.clock = clock_.AsClock();
    so.deviceRatePerSecond = deviceRate;
    // With a frozen clock nothing refills, so under a nonzero rate exactly two requests per key
    // pass and the third is refused.
    so.deviceBurst = 2;
    so.qualityMinReports = 3;
    so.validator = validator_;
    so.quotas = quotas_;
    service_ = std::make_unique<Service>(*store_, so);
    HttpOptions ho;
    // Port 0 lets the system choose a free port, so test runs side by side don't collide; the real
    // number comes from Start.
    ho.port = 0;
    ho.basePath = "/hq";
    ho.threads = 8;
    ho.ioThreads = ioThreads_;
    ho.addressRatePerSecond = addressRate;
    ho.addressBurst = 2;
    ho.accessLog = log_;
    ho.clock = clock_.AsClock();
    server_ = std::make_unique<HttpServer>(*service_, ho);
    port_ = server_->Start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
  }

  // Sends a body exactly as given, for the malformed input that Encode would have escaped. A lost
  // connection is recorded as a test failure here, and the caller gets an Answer with status 0.
  Answer PostRaw(const std::string& path, const std::string& body) {
    auto res = client_->Post(path.c_str(), body, "application/x-www-form-urlencoded");
    Answer a;
    if (!res) {
      ADD_FAILURE() << "no answer for " << path;
      return a;
    }
    a.status = res->status;
    // Passing false turns exceptions off: a body that is not JSON becomes a discarded value
    // instead of throwing at this point.
    a.body = json::parse(res->body, nullptr, false);
    a.retryAfter = res->get_header_value("Retry-After");
    return a;
  }

  // The fields put in front of each operation's own. Secret and game can be replaced separately to
  // provoke one authentication error at a time.
  static Fields Common(const std::string& secret = kSecret, const std::string& game = "77") {
    return {{"clientApiVersion", "1.2"}, {"secretKey", secret}, {"gameId", game}};
  }

  // Joins the common fields and the operation's own, then adds the base path set in StartServer.
  // Passing a whole list as `common` replaces the defaults, which is how a request without a
  // secret is made.
  Answer Post(const std::string& op, Fields extra, Fields common = Common()) {
    common.insert(common.end(), extra.begin(), extra.end());
    return PostRaw("/hq" + op, Encode(common));
  }

  // A complete set of valid start-up fields; platform, age and the rest are fixed, so a test that
  // needs one of them wrong has to spell out the list itself.
  static Fields Device(const std::string& id, const std::string& model = "Pixel 7") {
    return {{"platform", "2"},         {"environment", "3"},      {"deviceId", id},
            {"userAge", "0"},          {"lang", "English"},       {"deviceModel", model},
            {"deviceOs", "Android 13"}, {"clientVersion", "1.0"}};
  }

  // Starts a device up and returns its player id, or 0 if the answer holds none. Failures are
  // reported with EXPECT, so the test goes on; `answer`, when given, is overwritten completely and
  // keeps nothing from an earlier call.
  int64_t Init(const std::string& device, json* answer = nullptr, const std::string& model = "Pixel 7") {
    Answer a = Post("/initialize", Device(device, model));
    EXPECT_EQ(a.status, 200);
    // Indexing a JSON object with a missing key adds a null, which then differs from 0, so an
    // absent code fails the check instead of throwing.
    EXPECT_EQ(a.body["ServerReturnCode"], 0) << a.body.dump();
    if (answer) *answer = a.body;
    return a.body.value("playerId", int64_t{0});
  }

  // Counts the rows of the whole table, across all players. The name is pasted into the statement
  // because a table can't be a bound parameter, so pass literals only.
  int64_t Count(const char* table) {
    int64_t n = 0;
    store_->Db().Run([&](Tx& tx) {
      n = tx.Query((std::string("SELECT COUNT(*) FROM ") + table).c_str())[0][0].Int();
    });
    return n;
  }

  // Read only in StartServer: a change made after SetUp has no effect until the test calls
  // StartServer again.
  ServiceOptions::Quotas quotas_;
  int ioThreads_ = 0;  // the server's I/O threads; 0: one per core

  std::string Log() {
    // The server writes through the same stream. Flushing before the rewind moves buffered lines
    // to the file, and C requires such a step when a stream turns from writing to reading.
    std::fflush(log_);
    std::rewind(log_);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, log_)) > 0) out.append(buf, n);
    return out;
  }

  // The order of declaration matters: members are destroyed from the last to the first, so client,
  // server and service go before the store, and the clock they were given outlives them.
  ManualClock clock_{kStart};
  // Stays null unless a test sets it; payments are then accepted but answered with verified false.
  std::shared_ptr<ReceiptValidator> validator_;
  std::unique_ptr<testing::TempStore> temp_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Service> service_;
  std::unique_ptr<HttpServer> server_;
  std::unique_ptr<httplib::Client> client_;
  FILE* log_ = nullptr;
  int port_ = 0;
};

TEST_P(HttpServerTest, InitializeAnswersWhatTheClientParses) {
  json a;
  int64_t id = Init("device-1", &a);
  EXPECT_NE(id, 0);
  // Exact equality works because the server reads the manual clock, which has not moved.
  EXPECT_EQ(a["serverTime"], kStart);
  // Both settings travel as strings that contain JSON, not as nested objects, so they must be
  // parsed a second time to look inside.
  ASSERT_TRUE(a["gameSettings"].is_string());
  ASSERT_TRUE(a["settings"].is_string());
  EXPECT_EQ(json::parse(a["gameSettings"].get<std::string>())["trackProgress"], true);
  EXPECT_EQ(json::parse(a["settings"].get<std::string>())["color"], "red");
  // These use contains because indexing would insert the very key whose absence is being checked.
  EXPECT_FALSE(a.contains("abTestId"));
  EXPECT_FALSE(a.contains("qualitySetting"));
  // The device id decides the player: the same one gets its id back, a new one gets another.
  EXPECT_EQ(Init("device-1"), id);
  EXPECT_NE(Init("device-2"), id);
  clock_.Advance(120'000);  // past the last-seen refresh interval
  Fields withAd = Device("device-1");
  withAd.push_back({"advertiserId", "ad-123"});
  Answer again = Post("/initialize", withAd);
  EXPECT_EQ(again.body["playerId"], id);
  // Looks at the row itself, since the answer doesn't show whether the repeated start-up updated
  // the last-seen time and the advertiser id.
  store_->Db().Run([&](Tx& tx) {
    Rows r = tx.Query("SELECT last_seen_ms, advertiser_id, device_model FROM players WHERE id = $1", {id});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0].Int(), kStart + 120'000);
    EXPECT_EQ(r[0][1].Text(), "ad-123");
    EXPECT_EQ(r[0][2].Text(), "Pixel 7");
  });
}

// Sends one wrong request per case and checks HTTP status and return code together. The codes
// separate what a status alone can't: 404 comes with 2 for an unknown game, 4 for an unknown
// player and 6 for an unknown path. The row counts at the end show that no refused request left
// anything behind.
TEST_P(HttpServerTest, CallerErrorsHaveDistinctCodes) {
  int64_t id = Init("device-1");
  struct Case {
    const char* name;
    Answer answer;
    int status;
    int code;
  };
  Fields progress = {{"playerId", std::to_string(id)}, {"progress", "[]"}};
  // Each request is sent while this list is being built, so every case has run before the first
  // check below.
  std::vector<Case> cases;
  cases.push_back({"wrong secret", Post("/initialize", Device("d"), Common("not-the-secret")), 401, 3});
  // The secret is the right one for game 77, so only the game number can be the reason for the
  // refusal.
  cases.push_back({"unknown game", Post("/initialize", Device("d"), Common(kSecret, "78")), 404, 2});
  cases.push_back({"game id not a number", Post("/initialize", Device("d"), Common(kSecret, "7x")), 400, 1});
  cases.push_back({"no secret", Post("/initialize", Device("d"), {{"clientApiVersion", "1.2"}, {"gameId", "77"}}), 400, 1});
  cases.push_back({"unknown player", Post("/updatePlayerProgress", {{"playerId", "12345"}, {"progress", "[]"}}), 404, 4});
  cases.push_back({"player id not a number", Post("/updatePlayerProgress", {{"playerId", "abc"}, {"progress", "[]"}}), 400, 1});
  cases.push_back({"progress not JSON", Post("/updatePlayerProgress", {{"playerId", std::to_string(id)}, {"progress", "[{"}}), 400, 1});
  cases.push_back({"progress missing", Post("/updatePlayerProgress", {{"playerId", std::to_string(id)}}), 400, 1});
  // One character over 128.
  cases.push_back({"device id too long", Post("/initialize", Device(std::string(129, 'x'))), 400, 1});
  cases.push_back({"device id with control", Post("/initialize", Device("a\tb")), 400, 1});
  cases.push_back({"device id empty", Post("/initialize", Device("")), 400, 1});
  // The byte 0xff can't occur in UTF-8. Encode sends it as %FF, so the form itself is well formed
  // and only the decoded value is wrong.
  cases.push_back({"model not UTF-8", Post("/initialize", Device("d", "Phone \xff")), 400, 1});
  cases.push_back({"user age not a number", Post("/initialize", {{"platform", "2"}, {"environment", "3"}, {"deviceId", "d"}, {"userAge", "x"}, {"lang", ""}, {"deviceModel", ""}, {"deviceOs", ""}, {"clientVersion", "1"}}), 400, 1});
  // Written by hand because %G1 is not a valid escape and Encode could not produce it.
  cases.push_back({"malformed form", PostRaw("/hq/initialize", "clientApiVersion=1.2&secretKey=%G1"), 400, 1});
  cases.push_back({"unknown path", PostRaw("/hq/nothing", "a=1"), 404, 6});
  cases.push_back({"outside the base path", PostRaw("/initialize", Encode(Common())), 404, 6});
  cases.push_back({"session data bad", Post("/updateSessionData", {{"playerId", std::to_string(id)}, {"sessionData", "{\"impressionDataList\":5}"}}), 400, 1});
  cases.push_back({"payment flag bad", Post("/payment", {{"playerId", std::to_string(id)}, {"isSubscription", "2"}, {"receipt", "r"}, {"userInitiated", "1"}}), 400, 1});
  // The scale ends at 10, which another test reports successfully, so 11 is the first value above
  // it.
  cases.push_back({"quality out of range", Post("/performance", {{"deviceModel", "m"}, {"deviceOs", "o"}, {"qualitySetting", "11"}, {"initialFps", "30"}, {"finalFps", "30"}}), 400, 1});
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer.status, c.status) << c.name;
    // Uses value with a default because the case is const here, and indexing a const JSON object
    // with a missing key is undefined; -99 is no code the server is expected to send.
    EXPECT_EQ(c.answer.body.value("ServerReturnCode", -99), c.code) << c.name;
    EXPECT_TRUE(c.answer.body.contains("error")) << c.name;
  }
  // The one player is the device started at the top; none of the refused start-ups created
  // another.
  EXPECT_EQ(Count("players"), 1);
  EXPECT_EQ(Count("progress"), 0);
  EXPECT_EQ(Count("session_records"), 0);
  EXPECT_EQ(Count("payments"), 0);
  EXPECT_EQ(Count("performance_reports"), 0);
}

// Health is served outside the base path. A known path with the wrong method gives 405, while an
// unknown path gives 404 whatever the method, so the path is the deciding question.
TEST_P(HttpServerTest, MethodsAndHealth) {
  auto health = client_->Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(json::parse(health->body)["ServerReturnCode"], 0);
  auto get = client_->Get("/hq/initialize");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(json::parse(get->body)["ServerReturnCode"], 6);
  auto put = client_->Put("/hq/initialize", "a=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 405);
  auto del = client_->Delete("/nowhere");
  ASSERT_TRUE(del);
  EXPECT_EQ(del->status, 404);
}

TEST_P(HttpServerTest, BodyLimits) {
  int64_t id = Init("device-1");
  // Above the library's own small form limit but below ours: must be accepted.
  json progress = json::array();
  // Step names run from L100 to L499 and are all different, so each record becomes a row of its
  // own and the count must be exactly 400.
  for (int i = 0; i < 400; ++i) {
    progress.push_back({{"stepName", "L" + std::to_string(100 + i)}, {"stepCount", 1}, {"stepDuration", 5}, {"status", 0}});
  }
  Answer big = Post("/updatePlayerProgress", {{"playerId", std::to_string(id)}, {"progress", progress.dump()}});
  EXPECT_EQ(big.status, 200) << big.body.dump();
  EXPECT_EQ(Count("progress"), 400);

  // 300 KiB, 307200 bytes, in a letter that needs no escaping, so the size on the wire is the size
  // written here.
  std::string huge(300 * 1024, 'a');
  Answer tooBig = PostRaw("/hq/updatePlayerProgress", Encode(Common()) + "&progress=" + huge);
  EXPECT_EQ(tooBig.status, 413);
  EXPECT_EQ(tooBig.body.value("ServerReturnCode", -99), 7);
  // The same 400 as before: the oversized request stored nothing.
  EXPECT_EQ(Count("progress"), 400);
  // The connection is usable again afterwards.
  EXPECT_EQ(Init("device-1"), id);
}

// Follows reports the way a client sends them, including a resend after a lost answer. Progress
// reports add up, whereas session records are recognised by their key and stored once.
TEST_P(HttpServerTest, ProgressAndSessionsAsTheClientReportsThem) {
  int64_t id = Init("device-1");
  std::string pid = std::to_string(id);
  Answer p1 = Post("/updatePlayerProgress",
                   {{"playerId", pid},
                    {"progress", R"([{"stepName":"L005","stepCount":2,"stepDuration":40,"status":0}])"}});
  EXPECT_EQ(p1.body["ServerReturnCode"], 0);
  Post("/updatePlayerProgress",
       {{"playerId", pid}, {"progress", R"([{"stepName":"L005","stepCount":1,"stepDuration":25,"status":0},)"
                                         R"({"stepName":"L005","stepCount":1,"stepDuration":30,"status":1}])"}});
  // Attempts are 2 + 1 = 3 and seconds 40 + 25 = 65. The record with status 1 in the second report
  // is kept apart, otherwise the sums would be 4 and 95.
  store_->Db().Run([&](Tx& tx) {
    Rows r = tx.Query("SELECT attempts, seconds FROM progress WHERE player_id = $1 AND step_name = 'L005' AND status = 0",
                      {id});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0].Int(), 3);
    EXPECT_EQ(r[0][1].Int(), 65);
  });

  Answer legacy = Post("/updateSession", {{"playerId", pid}, {"duration", "45"}, {"rewardedWatched", "1"},
                                          {"interstitialWatched", "2"}, {"bannerWatched", "3"},
                                          {"estBannerRevenue", "0"}, {"estInterstitialRevenue", "1"},
                                          {"estRewardedRevenue", "2"}});
  EXPECT_EQ(legacy.body["ServerReturnCode"], 0);
  Post("/updateSession", {{"playerId", pid}, {"duration", "15"}, {"rewardedWatched", "0"},
                          {"interstitialWatched", "0"}, {"bannerWatched", "0"}, {"estBannerRevenue", "0"},
                          {"estInterstitialRevenue", "0"}, {"estRewardedRevenue", "0"}});
  // Sums are compared, so the check holds whether the two reports share a row or not: duration 45
  // + 15 = 60, interstitials 2 + 0 = 2, reports 2.
  store_->Db().Run([&](Tx& tx) {
    Rows r = tx.Query("SELECT SUM(duration), SUM(interstitial), SUM(reports) FROM legacy_sessions WHERE player_id = $1", {id});
    EXPECT_EQ(r[0][0].Int(), 60);
    EXPECT_EQ(r[0][1].Int(), 2);
    EXPECT_EQ(r[0][2].Int(), 2);
  });

  // A session key is the player's id, an underscore and a suffix; the id in front ties the record
  // to its sender.
  std::string key = pid + "_1700000000";
  // The impressions go inside the session record as a dumped string, so the server has JSON within
  // JSON to parse. The extra pair of braces makes the value an array holding one object.
  json impressions = {{"impressionDataList", {{{"g", ""}, {"n", "NetA"}, {"f", "Banner"}, {"c", 2}, {"r", 0.5}}}}};
  json data = {{"impressionDataList", {{{"k", key}, {"d", 45}, {"i", impressions.dump()}}}}};
  Answer s1 = Post("/updateSessionData", {{"playerId", pid}, {"sessionData", data.dump()}});
  EXPECT_EQ(s1.status, 200);
  EXPECT_EQ(s1.body["stored"], 1);
  // The answer was lost; the client sends the same record again with a new one.
  data["impressionDataList"].push_back({{"k", pid + "_1700000030"}, {"d", 30}, {"i", "{}"}});
  Answer s2 = Post("/updateSessionData", {{"playerId", pid}, {"sessionData", data.dump()}});
  EXPECT_EQ(s2.status, 200);
  EXPECT_EQ(s2.body["stored"], 1);
  EXPECT_EQ(s2.body["duplicates"], 1);
  EXPECT_EQ(Count("session_records"), 2);
  // The resent record brought its impression along again, yet there is still one row: a duplicate
  // is skipped together with its contents.
  EXPECT_EQ(Count("impressions"), 1);
  // Keys are confirmed as one comma-separated list.
  Answer ok = Post("/updateSessionDataSuccess", {{"keys", key + "," + pid + "_1700000030"}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body["confirmed"], 2);
}

TEST_P(HttpServerTest, AttributesPaymentAndPerformance) {
  int64_t id = Init("device-1");
  std::string pid = std::to_string(id);
  Answer attr = Post("/updatePlayerAppsFlyerAttributes",
                     {{"playerId", pid},
                      {"conversionData", R"({"af_status":"Non-organic","media_source":"netx","campaign":"spring",)"
                                         R"("adset":"set1","ad":"clip3"})"}});
  EXPECT_EQ(attr.status, 200);
  EXPECT_EQ(attr.body["ServerReturnCode"], 0);
  // Shows how the attribution fields are renamed: media_source, campaign, adset and ad come back
  // as source, campaign, ad group and creative.
  EXPECT_EQ(attr.body["refSource"], "netx");
  EXPECT_EQ(attr.body["refCampaign"], "spring");
  EXPECT_EQ(attr.body["refAdGroup"], "set1");
  EXPECT_EQ(attr.body["refCreative"], "clip3");
  int64_t other = Init("device-2");
  Answer organic = Post("/updatePlayerAppsFlyerAttributes",
                        {{"playerId", std::to_string(other)}, {"conversionData", R"({"af_status":"Organic"})"}});
  // Without a media source the status itself serves as the source, and the fields that have no
  // value are left out rather than sent empty.
  EXPECT_EQ(organic.body["refSource"], "Organic");
  EXPECT_FALSE(organic.body.contains("refCampaign"));

  EXPECT_EQ(Post("/updatePlayerPushAttributes", {{"playerId", pid}, {"pushToken", "tok"}}).body["ServerReturnCode"], 0);
  EXPECT_EQ(Post("/updatePlayerAdvertiserId", {{"playerId", pid}, {"advertiserId", "ad-9"}}).status, 200);
  store_->Db().Run([&](Tx& tx) {
    Rows r = tx.Query("SELECT push_token, advertiser_id FROM players WHERE id = $1", {id});
    EXPECT_EQ(r[0][0].Text(), "tok");
    EXPECT_EQ(r[0][1].Text(), "ad-9");
  });

  Fields pay = {{"playerId", pid}, {"isSubscription", "0"}, {"receipt", "receipt-abc"}, {"price", "1.99"},
                {"currency", "EUR"}, {"userInitiated", "1"}};
  Answer p1 = Post("/payment", pay);
  EXPECT_EQ(p1.status, 200);
  EXPECT_EQ(p1.body["ServerReturnCode"], 0);
  // No validator is installed in this test, so the payment is stored but not vouched for.
  EXPECT_EQ(p1.body["verified"], false);
  EXPECT_EQ(p1.body["duplicate"], false);
  // A resend by the same player succeeds and is marked as a duplicate, so a client that lost the
  // first answer can stop retrying.
  Answer p2 = Post("/payment", pay);
  EXPECT_EQ(p2.body["ServerReturnCode"], 0);
  EXPECT_EQ(p2.body["duplicate"], true);
  // Entry 0 is the player id, so the order of the list above matters. The same receipt from
  // another player is refused with code 8 and adds no row.
  pay[0].second = std::to_string(other);
  Answer p3 = Post("/payment", pay);
  EXPECT_EQ(p3.body["ServerReturnCode"], 8);
  EXPECT_EQ(Count("payments"), 1);
  store_->Db().Run([&](Tx& tx) {
    Rows r = tx.Query("SELECT price, currency, user_initiated, is_subscription FROM payments");
    // The price is compared as text, so it must come back exactly as sent, not as a rounded
    // number.
    EXPECT_EQ(r[0][0].Text(), "1.99");
    EXPECT_EQ(r[0][1].Text(), "EUR");
    EXPECT_EQ(r[0][2].Int(), 1);
    EXPECT_EQ(r[0][3].Int(), 0);
  });

  // Performance reports name no player, only the device model and system.
  Answer perf = Post("/performance", {{"deviceModel", "Pixel 7"}, {"deviceOs", "Android 13"}, {"qualitySetting", "7"},
                                      {"initialFps", "41"}, {"finalFps", "58"}});
  EXPECT_EQ(perf.status, 200);
  EXPECT_EQ(perf.body["ServerReturnCode"], 0);
  EXPECT_EQ(Count("performance_reports"), 1);
}

// Accepts every receipt but "forged" and notes each one it is asked about. The list has no lock,
// so use this only where requests are sent one after another.
class RecordingValidator : public ReceiptValidator {
 public:
  Verdict Check(int64_t, int64_t, const Payment& p) override {
    seen.push_back(p.receipt);
    return p.receipt == "forged" ? Verdict{false, true, "unknown order"} : Verdict{true, true, {}};
  }
  // In the order of the calls, which lets a test check that each receipt was put to the validator
  // once.
  std::vector<std::string> seen;
};

TEST_P(HttpServerTest, PluggableReceiptCheck) {
  auto validator = std::make_shared<RecordingValidator>();
  // SetUp has already started a server without a validator, so a second start is needed to bring
  // this one in. The local pointer is kept for reading the recorded receipts afterwards.
  validator_ = validator;
  StartServer();
  int64_t id = Init("device-1");
  Fields pay = {{"playerId", std::to_string(id)}, {"isSubscription", "1"}, {"receipt", "good"}, {"userInitiated", "0"}};
  Answer ok = Post("/payment", pay);
  EXPECT_EQ(ok.body["ServerReturnCode"], 0);
  EXPECT_EQ(ok.body["verified"], true);
  // Entry 2 is the receipt. The rejected one is answered with code 9 and not stored, so a single
  // payment remains.
  pay[2].second = "forged";
  Answer bad = Post("/payment", pay);
  EXPECT_EQ(bad.body["ServerReturnCode"], 9);
  EXPECT_EQ(validator->seen, (std::vector<std::string>{"good", "forged"}));
  EXPECT_EQ(Count("payments"), 1);
}

// Checks that a player's group is chosen once and then kept, even after the weights change, until
// an explicit override. Group settings are laid over the game's own: color is replaced while speed
// shines through.
TEST_P(HttpServerTest, AbTestsAssignStablyAndOverride) {
  ASSERT_TRUE(store_->SetAbTests(
      77,
      R"([{"id":4,"groups":[{"id":1,"weight":1,"settings":{"color":"blue"}},{"id":2,"weight":1,"settings":{"color":"green","extra":true}}]}])",
      kStart));
  clock_.Advance(5000);  // past the game cache
  std::map<int64_t, int> groups;
  std::map<int64_t, int64_t> firstGroup;
  for (int i = 0; i < 40; ++i) {
    json a;
    int64_t id = Init("dev-" + std::to_string(i), &a);
    ASSERT_EQ(a["abTestId"], 4);
    int64_t g = a["abTestGroup"];
    // Remembered per player, to compare with the group given after the weights have changed.
    firstGroup[id] = g;
    ++groups[g];
    json settings = json::parse(a["settings"].get<std::string>());
    EXPECT_EQ(settings["color"], g == 1 ? "blue" : "green");
    EXPECT_EQ(settings["speed"], 1);  // base settings stay underneath
  }
  // Equal weights make about 20 of 40 players per group the even split; asking only for more than
  // 5 leaves plenty of room for an uneven one.
  EXPECT_GT(groups[1], 5);
  EXPECT_GT(groups[2], 5);
  // Changing the weights does not move players who already have a group.
  ASSERT_TRUE(store_->SetAbTests(
      77, R"([{"id":4,"groups":[{"id":1,"weight":0},{"id":2,"weight":1,"settings":{"color":"green"}}]}])", kStart));
  clock_.Advance(5000);
  int64_t player0 = Init("dev-0");
  json again;
  Init("dev-0", &again);
  // Holds even if the player is in group 1, whose weight is now 0 and which would receive no new
  // players.
  EXPECT_EQ(again["abTestGroup"], firstGroup[player0]);

  Answer o = Post("/updatePlayerAbTestAttributes",
                  {{"playerId", std::to_string(player0)}, {"abTestId", "4"}, {"abTestGroup", "2"}});
  EXPECT_EQ(o.status, 200);
  json overridden;
  Init("dev-0", &overridden);
  EXPECT_EQ(overridden["abTestGroup"], 2);
}

// A suggestion needs three reports for the same model, the minimum set in StartServer. Slow phone
// reaches it with its third report, while Fast phone has one and gets no suggestion.
TEST_P(HttpServerTest, QualityFromOtherPlayersReports) {
  auto report = [&](const std::string& model, int q) {
    Answer a = Post("/performance", {{"deviceModel", model}, {"deviceOs", "Android 13"}, {"qualitySetting", std::to_string(q)},
                                     {"initialFps", "30"}, {"finalFps", "55"}});
    EXPECT_EQ(a.body["ServerReturnCode"], 0);
  };
  // The reports 4, 6 and 5 have both mean and median 5, so the expected value doesn't depend on
  // which of the two the service uses.
  report("Slow phone", 4);
  report("Slow phone", 6);
  json a;
  Init("device-1", &a, "Slow phone");
  EXPECT_FALSE(a.contains("qualitySetting"));  // not enough reports yet
  report("Slow phone", 5);
  report("Fast phone", 10);
  clock_.Advance(60'000);  // past the suggestion cache
  Init("device-1", &a, "Slow phone");
  EXPECT_EQ(a["qualitySetting"], 5);
  Init("device-2", &a, "Fast phone");
  EXPECT_FALSE(a.contains("qualitySetting"));
}

TEST_P(HttpServerTest, RateLimitsAnswer429WithRetryAfter) {
  // One request a second with a burst of two: the first two pass, the third must wait a full
  // second for the next allowance, hence the Retry-After of 1.
  StartServer(/*addressRate=*/1, /*deviceRate=*/0);
  EXPECT_EQ(Post("/initialize", Device("d")).status, 200);
  EXPECT_EQ(Post("/initialize", Device("d")).status, 200);
  Answer limited = Post("/initialize", Device("d"));
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.body.value("ServerReturnCode", -99), -1);  // retry, as the client does on -1
  EXPECT_EQ(limited.retryAfter, "1");
  // One second refills exactly one request, which the next line uses.
  clock_.Advance(1000);
  EXPECT_EQ(Post("/initialize", Device("d")).status, 200);

  // The restart turns the address limit off, so a refusal from here on can only come from the
  // device limit; all requests share one address.
  StartServer(/*addressRate=*/0, /*deviceRate=*/1);
  EXPECT_EQ(Post("/initialize", Device("e")).status, 200);
  EXPECT_EQ(Post("/initialize", Device("e")).status, 200);
  EXPECT_EQ(Post("/initialize", Device("e")).status, 429);
  EXPECT_EQ(Post("/initialize", Device("f")).status, 200);  // other devices are not held back
}

// Both a successful and a refused request must leave a line with method, path, status and code,
// and neither the right secret, the wrong one nor the device id may appear in it.
TEST_P(HttpServerTest, AccessLogHasNoSecretsOrBodies) {
  Init("device-1");
  Post("/initialize", Device("device-2"), Common("wrong-secret-value"));
  std::string log = Log();
  EXPECT_NE(log.find("POST /hq/initialize 200 code=0"), std::string::npos) << log;
  EXPECT_NE(log.find("POST /hq/initialize 401 code=3"), std::string::npos) << log;
  EXPECT_EQ(log.find(kSecret), std::string::npos);
  EXPECT_EQ(log.find("wrong-secret-value"), std::string::npos);
  EXPECT_EQ(log.find("device-1"), std::string::npos);
}

// Twice as many connections as the 8 operation threads, each sending 15 requests in a row: all 16
// * 15 = 240 must be answered. Four clients share each device id, so they race to create the same
// player, and still only 4 may exist.
TEST_P(HttpServerTest, ManyConcurrentKeepAliveClients) {
  constexpr int kClients = 16;
  constexpr int kRequests = 15;
  // Threads count successes instead of asserting, and the total is checked once they have all been
  // joined.
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c) {
    // `c` is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port_);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      Fields f = Common();
      Fields d = Device("concurrent-" + std::to_string(c % 4));
      f.insert(f.end(), d.begin(), d.end());
      std::string body = Encode(f);
      for (int i = 0; i < kRequests; ++i) {
        auto res = client.Post("/hq/initialize", body, "application/x-www-form-urlencoded");
        if (res && res->status == 200) ++ok;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), kClients * kRequests);
  EXPECT_EQ(Count("players"), 4);
}

// The store answers its writes in groups, handed back to the I/O threads together: each answer
// must still reach the connection that asked, and every one of them must come.
TEST_P(HttpServerTest, StoreAnswersOfManyConnectionsReachTheirOwnClients) {
  constexpr int kClients = 16;
  constexpr int kRequests = 12;
  // Must be set before the restart that follows, since StartServer copies it into the options.
  ioThreads_ = 1;  // every connection on one thread: its answers come back in shared batches
  StartServer();
  // With their tokens the players' reports go to the store from the I/O thread (after the
  // first, which marks the token used).
  std::vector<int64_t> players;
  // Filled before any thread starts and only read afterwards, so the threads need no lock.
  std::vector<std::string> tokens;
  for (int c = 0; c < kClients; ++c) {
    json init;
    players.push_back(Init("writer-" + std::to_string(c), &init));
    tokens.push_back(init.value("playerToken", ""));
  }
  std::atomic<int> ok{0}, mixed{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port_);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      // Each client sends its own number of records, so an answer meant for another shows.
      int records = c % 5 + 1;
      std::string progress = "[";
      for (int r = 0; r < records; ++r) {
        progress += std::string(r ? "," : "") + R"({"stepName":"L0)" + std::to_string(10 + r) +
                    R"(","stepCount":1,"stepDuration":5,"status":0})";
      }
      progress += "]";
      Fields f = Common();
      f.push_back({"playerId", std::to_string(players[c])});
      f.push_back({"playerToken", tokens[c]});
      f.push_back({"progress", progress});
      std::string body = Encode(f);
      for (int i = 0; i < kRequests; ++i) {
        auto res = client.Post("/hq/updatePlayerProgress", body, "application/x-www-form-urlencoded");
        if (!res || res->status != 200) continue;
        json a = json::parse(res->body, nullptr, false);
        // The number stored must be this client's own. Client 3 sends 4 records, so an answer
        // saying 2 would belong to someone else and count as mixed.
        if (a.value("ServerReturnCode", -9) == 0 && a.value("stored", -1) == records) {
          ++ok;
        } else {
          ++mixed;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  // Wrong answers show here, while missing or refused ones show as a shortfall in the next check.
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_EQ(ok.load(), kClients * kRequests);
  store_->Db().Run([&](Tx& tx) {
    Rows r = tx.Query("SELECT SUM(attempts) FROM progress");
    int64_t expected = 0;
    // The records per client add up to 46, three rounds of 1 to 5 plus a 1 for client 15, and 12
    // requests each make 552 attempts.
    for (int c = 0; c < kClients; ++c) expected += int64_t{c % 5 + 1} * kRequests;
    EXPECT_EQ(r[0][0].Int(), expected);
  });
}

// Follows one player from tokenless requests to the first use of the token, after which writes
// need it. Every kind of key has its own burst of two, so the order and number of requests before
// each clock step are part of the test.
TEST_P(HttpServerTest, PlayerTokenGuardsThePlayersWrites) {
  StartServer(/*addressRate=*/0, /*deviceRate=*/1);  // a burst of 2 per key
  json a;
  int64_t victim = Init("victim", &a);
  ASSERT_TRUE(a["playerToken"].is_string());
  std::string token = a["playerToken"];
  // The token starts with the player's id and a dot, so it names its player by itself.
  EXPECT_EQ(token.rfind(std::to_string(victim) + ".", 0), 0u);
  json b;
  int64_t other = Init("other", &b);
  std::string otherToken = b["playerToken"];
  EXPECT_NE(otherToken, token);
  Init("victim", &a);
  EXPECT_EQ(a["playerToken"], token);  // the same on every start

  std::string pid = std::to_string(victim);
  Fields progress = {{"playerId", pid}, {"progress", R"([{"stepName":"L001","stepCount":1,"stepDuration":3,"status":1}])"}};
  auto with = [&](const std::string& t) {
    Fields f = progress;
    f.push_back({"playerToken", t});
    return f;
  };
  // Without a token, as older clients send it; the limit is the tokenless requests' own.
  EXPECT_EQ(Post("/updatePlayerProgress", progress).status, 200);
  EXPECT_EQ(Post("/updatePlayerProgress", progress).status, 200);
  Answer limited = Post("/updatePlayerProgress", progress);
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.body["ServerReturnCode"], -1);
  // ...which does not hold back the player's own requests.
  EXPECT_EQ(Post("/updatePlayerProgress", with(token)).status, 200);
  // A genuine token, but of another player: refused with code 10, apart from the 429 of a limit.
  Answer wrong = Post("/updatePlayerProgress", with(otherToken));
  EXPECT_EQ(wrong.status, 403);
  EXPECT_EQ(wrong.body["ServerReturnCode"], 10);
  // One character too many is enough to be refused, so the token has to match as a whole.
  EXPECT_EQ(Post("/updatePlayerProgress", with(token + "0")).body["ServerReturnCode"], 10);
  // Once the token has been used, writes without it are refused.
  clock_.Advance(10'000);
  Answer tokenless = Post("/updatePlayerProgress", progress);
  EXPECT_EQ(tokenless.status, 403);
  EXPECT_EQ(tokenless.body["ServerReturnCode"], 10);
  // The rule covers the player's other writes too, not just progress.
  EXPECT_EQ(Post("/updatePlayerPushAttributes", {{"playerId", pid}, {"pushToken", "x"}}).body["ServerReturnCode"], 10);
  EXPECT_EQ(Post("/updatePlayerProgress", with(token)).status, 200);
  store_->Db().Run([&](Tx& tx) {
    // Two tokenless reports before the token was used and two with it make 4; the limited and
    // refused ones added nothing.
    EXPECT_EQ(tx.Query("SELECT SUM(attempts) FROM progress WHERE player_id = $1", {victim})[0][0].Int(), 4);
  });
  // The other player, who never sent a token, works as before.
  EXPECT_EQ(Post("/updatePlayerProgress", {{"playerId", std::to_string(other)}, {"progress", "[]"}}).status, 200);

  // Start-up with the token is limited by the token, not by the device id anyone can send.
  clock_.Advance(10'000);
  // The burst is capped at 2 however long the pause was, so after three start-ups the device's
  // allowance is spent and a fourth is refused.
  for (int i = 0; i < 3; ++i) Post("/initialize", Device("victim"));
  EXPECT_EQ(Post("/initialize", Device("victim")).status, 429);
  Fields init = Device("victim");
  init.push_back({"playerToken", token});
  EXPECT_EQ(Post("/initialize", init).status, 200);
}

// Alice can neither store a record under Bob's key nor confirm one. Storing is refused outright,
// whereas confirming is answered normally with a count of 0.
TEST_P(HttpServerTest, SessionKeysBelongToTheirSender) {
  json a, b;
  int64_t alice = Init("alice", &a);
  int64_t bob = Init("bob", &b);
  std::string bobKey = std::to_string(bob) + "_1700000000";
  auto records = [&](const std::string& key) {
    return json{{"impressionDataList", {{{"k", key}, {"d", 30}, {"i", "{}"}}}}}.dump();
  };
  Answer forged = Post("/updateSessionData", {{"playerId", std::to_string(alice)}, {"sessionData", records(bobKey)},
                                              {"playerToken", a["playerToken"]}});
  EXPECT_EQ(forged.status, 400);
  EXPECT_EQ(forged.body["ServerReturnCode"], 1);
  EXPECT_EQ(Count("session_records"), 0);
  Answer own = Post("/updateSessionData", {{"playerId", std::to_string(bob)}, {"sessionData", records(bobKey)},
                                           {"playerToken", b["playerToken"]}});
  EXPECT_EQ(own.body["stored"], 1);

  // Sends no player id: the token alone tells whose records may be confirmed.
  auto confirm = [&](const json& token) {
    return Post("/updateSessionDataSuccess", {{"keys", bobKey}, {"playerToken", token}});
  };
  EXPECT_EQ(confirm(a["playerToken"]).body["confirmed"], 0);  // not Alice's to confirm
  EXPECT_EQ(confirm(b["playerToken"]).body["confirmed"], 1);
  // Only records that change from unconfirmed to confirmed are counted, so repeating the call
  // gives 0.
  EXPECT_EQ(confirm(b["playerToken"]).body["confirmed"], 0);  // already confirmed
  EXPECT_EQ(confirm("1.2").body["ServerReturnCode"], 10);
  store_->Db().Run([&](Tx& tx) {
    EXPECT_EQ(tx.Query("SELECT confirmed FROM session_records WHERE record_key = $1", {bobKey})[0][0].Int(), 1);
  });
}

// A token that proves nothing must not give a device a limit of its own: each made-up token
// was a key of its own, so one device could start up without end.
TEST_P(HttpServerTest, MadeUpTokensAreLimitedByTheDevice) {
  // The clock stays still through the whole test, so no allowance comes back between the requests.
  StartServer(/*addressRate=*/0, /*deviceRate=*/1);  // a burst of 2 per key
  json a;
  Init("phone", &a);
  std::string token = a["playerToken"];
  int answered = 0, limited = 0;
  for (int i = 0; i < 6; ++i) {
    Fields init = Device("phone");
    // A different token each time, in the usual shape of a number, a dot and a rest, so a limit
    // counted per token would let all six through.
    init.push_back({"playerToken", std::to_string(1000 + i) + ".made-up"});
    int status = Post("/initialize", init).status;
    // Adds 1 when the comparison holds, so the two counters together show that no other status
    // turned up if they reach 6.
    answered += status == 200;
    limited += status == 429;
  }
  EXPECT_EQ(answered, 1);  // the burst less the first start-up
  EXPECT_EQ(limited, 5);
  // The device's own token is its own limit, apart from what others send under its id.
  Fields own = Device("phone");
  own.push_back({"playerToken", token});
  EXPECT_EQ(Post("/initialize", own).status, 200);
}

// A confirmation without credentials confirms nothing of a player who uses a token; a player
// who never had one (an older client) is confirmed as before.
TEST_P(HttpServerTest, AConfirmationWithoutCredentialsCannotConfirmATokenUser) {
  json a, b;
  int64_t alice = Init("alice", &a);
  int64_t bob = Init("bob", &b);
  std::string aliceKey = std::to_string(alice) + "_1700000000";
  std::string bobKey = std::to_string(bob) + "_1700000000";
  auto records = [&](const std::string& key) {
    return json{{"impressionDataList", {{{"k", key}, {"d", 30}, {"i", "{}"}}}}}.dump();
  };
  // Storing with the token also marks Alice as a token user; Bob stores without one and remains an
  // older client.
  ASSERT_EQ(Post("/updateSessionData", {{"playerId", std::to_string(alice)}, {"sessionData", records(aliceKey)},
                                        {"playerToken", a["playerToken"]}})
                .body["stored"],
            1);
  ASSERT_EQ(Post("/updateSessionData", {{"playerId", std::to_string(bob)}, {"sessionData", records(bobKey)}})
                .body["stored"],
            1);
  Answer forged = Post("/updateSessionDataSuccess", {{"keys", aliceKey}});
  EXPECT_EQ(forged.status, 403);
  EXPECT_EQ(forged.body["ServerReturnCode"], 10);
  // The order of the keys matters: with Alice's key first the whole request is refused, with Bob's
  // first it is accepted and only his is confirmed. The count of 1 on the next line also shows
  // that this refused call had left Bob's record alone.
  EXPECT_EQ(Post("/updateSessionDataSuccess", {{"keys", aliceKey + "," + bobKey}}).status, 403);
  EXPECT_EQ(Post("/updateSessionDataSuccess", {{"keys", bobKey + "," + aliceKey}}).body["confirmed"], 1);
  store_->Db().Run([&](Tx& tx) {
    EXPECT_EQ(tx.Query("SELECT confirmed FROM session_records WHERE record_key = $1", {aliceKey})[0][0].Int(), 0);
    EXPECT_EQ(tx.Query("SELECT confirmed FROM session_records WHERE record_key = $1", {bobKey})[0][0].Int(), 1);
  });
  // Confirmed now for the first time, so the earlier attempts without the token had not touched
  // it.
  EXPECT_EQ(Post("/updateSessionDataSuccess", {{"keys", aliceKey}, {"playerToken", a["playerToken"]}}).body["confirmed"],
            1);
}

// Every kind of record a player stores has a bound: beyond it the answer is the retry
// contract's "slow down" and nothing is stored; what could never fit is refused outright.
TEST_P(HttpServerTest, StoredRecordsHaveAPerPlayerBound) {
  // Small bounds so that a handful of requests reaches each one; they apply from the restart
  // below.
  quotas_.receiptsPerMinute = 2;
  quotas_.receiptBytesPerDay = 10000;
  quotas_.progressKeysPerDay = 2;
  quotas_.progressRecordsPerDay = 4;
  quotas_.sessionRecordsPerDay = 2;
  quotas_.performanceReportsPerDay = 2;
  StartServer();
  std::string pid = std::to_string(Init("hoarder"));
  std::string other = std::to_string(Init("bystander"));
  // The common form of "later": 429, code -1 and a Retry-After. `what` names the bound in the
  // failure message.
  auto slowDown = [](const Answer& a, const char* what) {
    EXPECT_EQ(a.status, 429) << what;
    EXPECT_EQ(a.body.value("ServerReturnCode", -99), -1) << what;
    EXPECT_FALSE(a.retryAfter.empty()) << what;
  };
  auto pay = [&](const std::string& who, const std::string& receipt) {
    return Post("/payment", {{"playerId", who}, {"isSubscription", "0"}, {"receipt", receipt}, {"userInitiated", "1"}});
  };
  EXPECT_EQ(pay(pid, "receipt-1").status, 200);
  EXPECT_EQ(pay(pid, "receipt-2").status, 200);
  // The third receipt within the minute. A resend of the first still succeeds after it, so known
  // receipts are not held to the bound.
  slowDown(pay(pid, "receipt-3"), "receipts a minute");
  EXPECT_EQ(pay(pid, "receipt-1").body["duplicate"], true);  // a resend is not a new receipt
  EXPECT_EQ(pay(other, "receipt-4").status, 200);             // others are not held back
  // Longer than the 10000 bytes of a whole day, so waiting could never help; the answer is 400 and
  // names the receipt.
  Answer huge = pay(pid, std::string(20000, 'r'));
  EXPECT_EQ(huge.status, 400);
  EXPECT_NE(huge.body.value("error", "").find("receipt"), std::string::npos);
  // Half a minute gives back one of the two receipts a minute, enough for the next payment.
  clock_.Advance(30'000);
  EXPECT_EQ(pay(pid, std::string(6000, 'a')).status, 200);
  // The minute's bound is free again after this, so only the bytes can refuse the next receipt:
  // about 6000 are used, and 6000 more would exceed 10000.
  clock_.Advance(60'000);
  slowDown(pay(pid, std::string(6000, 'b')), "receipt bytes a day");

  // Sends the given number of records under different step names; an empty key leaves the
  // progressKey field out.
  auto progress = [&](int records, const std::string& key) {
    std::string list = "[";
    for (int i = 0; i < records; ++i) {
      list += std::string(i ? "," : "") + R"({"stepName":"L00)" + std::to_string(i) + R"(","stepCount":1,"stepDuration":1,"status":0})";
    }
    Fields f = {{"playerId", pid}, {"progress", list + "]"}};
    if (!key.empty()) f.push_back({"progressKey", key});
    return Post("/updatePlayerProgress", f);
  };
  EXPECT_EQ(progress(1, "k1").status, 200);
  EXPECT_EQ(progress(1, "k2").status, 200);
  slowDown(progress(1, "k3"), "progress keys");
  // The keyed reports used 2 of the day's 4 records and this one takes the rest. It passes only
  // because the refused third key had used up none.
  EXPECT_EQ(progress(2, "").status, 200);
  slowDown(progress(1, ""), "progress records");
  EXPECT_EQ(progress(5, "").status, 400);  // more than a day's bound: it would never fit

  auto session = [&](const std::string& key) {
    return Post("/updateSessionData",
                {{"playerId", pid},
                 {"sessionData", json{{"impressionDataList", {{{"k", pid + "_" + key}, {"d", 30}, {"i", "{}"}}}}}.dump()}});
  };
  EXPECT_EQ(session("1").status, 200);
  EXPECT_EQ(session("2").status, 200);
  slowDown(session("3"), "session records");

  Fields report = {{"deviceModel", "m"}, {"deviceOs", "o"}, {"qualitySetting", "2"}, {"initialFps", "30"},
                   {"finalFps", "30"}};
  EXPECT_EQ(Post("/performance", report).status, 200);
  EXPECT_EQ(Post("/performance", report).status, 200);
  // These reports carry no player id, so the bound is counted per address instead.
  slowDown(Post("/performance", report), "performance reports of one address");

  // Receipts 1, 2 and 4 and the 6000-byte one; neither the resend nor the refused ones added a
  // row.
  EXPECT_EQ(Count("payments"), 4);
  EXPECT_EQ(Count("progress_keys"), 2);
  EXPECT_EQ(Count("session_records"), 2);
  EXPECT_EQ(Count("performance_reports"), 2);
}

// Each case is wrong in one value only and must be refused without a row in any table. Zero
// characters arrive as JSON escapes, so the request text looks harmless and the zero appears only
// after parsing.
TEST_P(HttpServerTest, ZeroCharactersAndUnboundedPricesAreRefused) {
  int64_t id = Init("device-1");
  std::string pid = std::to_string(id);
  struct Case {
    const char* name;
    std::string op;
    Fields fields;
  };
  // The price is part of the receipt, so no case can be answered as a duplicate of another.
  auto pay = [&](const std::string& price) {
    return Fields{{"playerId", pid}, {"isSubscription", "0"}, {"receipt", "r-" + price}, {"price", price},
                  {"userInitiated", "1"}};
  };
  // The impression case doubles its backslash because that text is parsed twice: the first pass
  // turns it into an ordinary escape, the second into the zero character.
  std::vector<Case> cases = {
      {"step name", "/updatePlayerProgress",
       {{"playerId", pid}, {"progress", R"([{"stepName":"L0\u0000x","stepCount":1,"stepDuration":1,"status":0}])"}}},
      {"session key", "/updateSessionData",
       {{"playerId", pid}, {"sessionData", R"({"impressionDataList":[{"k":")" + pid + R"(_1\u0000","d":1,"i":"{}"}]})"}}},
      {"impression network", "/updateSessionData",
       {{"playerId", pid},
        {"sessionData", R"({"impressionDataList":[{"k":")" + pid + R"(_2","d":1,"i":"{\"impressionDataList\":[{\"n\":\"a\\u0000\"}]}"}]})"}}},
      {"attribution", "/updatePlayerAppsFlyerAttributes",
       {{"playerId", pid}, {"conversionData", R"({"af_status":"Non-organic","media_source":"n\u0000x"})"}}},
      {"price with an exponent", "/payment", pay("1e300")},
      {"price too large", "/payment", pay("1234567890123")},
      {"price too precise", "/payment", pay("1.1234567")},
      {"negative price", "/payment", pay("-1")},
      {"price without decimals after the point", "/payment", pay("1.")},
  };
  for (const auto& c : cases) {
    Answer a = Post(c.op, c.fields);
    EXPECT_EQ(a.status, 400) << c.name;
    EXPECT_EQ(a.body.value("ServerReturnCode", -99), 1) << c.name;
  }
  EXPECT_EQ(Count("progress"), 0);
  EXPECT_EQ(Count("session_records"), 0);
  EXPECT_EQ(Count("attributions"), 0);
  EXPECT_EQ(Count("payments"), 0);
  // The largest form accepted: 12 digits before the point and 6 after. The cases above go one
  // digit beyond on either side.
  EXPECT_EQ(Post("/payment", pay("123456789012.123456")).status, 200);
}

// Runs every fixture test once per backend; the name reaches TempStore through GetParam.
INSTANTIATE_TEST_SUITE_P(Backends, HttpServerTest, ::testing::ValuesIn(testing::kBackends));

// A store that cannot be written must make the client retry (code -1, HTTP 503), never drop its records.
TEST(HttpServerSqliteTest, LockedStoreAnswersRetry) {
  // Built without the fixture because the lock is taken on the SQLite file itself, which the other
  // backends don't have.
  testing::TempStore temp("sqlite");
  Store store(OpenDatabase(temp.Options()));
  GameRow g;
  g.id = 77;
  g.name = "test";
  g.secret = HashSecret(kSecret);
  ASSERT_TRUE(store.CreateGame(g, kStart));
  ServiceOptions so;
  so.deviceRatePerSecond = 0;
  Service service(store, so);
  HttpOptions ho;
  ho.port = 0;
  ho.accessLog = nullptr;
  ho.addressRatePerSecond = 0;
  HttpServer server(service, ho);
  int port = server.Start();
  httplib::Client client("127.0.0.1", port);
  client.set_tcp_nodelay(true);
  std::string body = Encode({{"clientApiVersion", "1.2"}, {"secretKey", kSecret}, {"gameId", "77"}, {"platform", "2"},
                             {"environment", "3"}, {"deviceId", "d"}, {"userAge", "0"}, {"lang", "English"},
                             {"deviceModel", "m"}, {"deviceOs", "o"}, {"clientVersion", "1.0"}});
  // Creates the player while the store is still writable; its id is needed for the reports that
  // follow.
  auto first = client.Post("/hq/initialize", body, "application/x-www-form-urlencoded");
  ASSERT_TRUE(first);
  int64_t id = json::parse(first->body)["playerId"];
  std::string progress = Encode({{"clientApiVersion", "1.2"}, {"secretKey", kSecret}, {"gameId", "77"},
                                 {"playerId", std::to_string(id)},
                                 {"progress", R"([{"stepName":"L001","stepCount":1,"stepDuration":3,"status":1}])"}});

  // A second connection to the same file, independent of the server's own.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(temp.Options().sqlitePath.c_str(), &other), SQLITE_OK);
  // An exclusive transaction keeps other connections from writing until the rollback, so the
  // server's write can't go through.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto locked = client.Post("/hq/updatePlayerProgress", progress, "application/x-www-form-urlencoded");
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->status, 503);
  EXPECT_EQ(json::parse(locked->body)["ServerReturnCode"], -1);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // The same bytes again, as a retrying client would send them; now that the lock is gone they are
  // accepted.
  auto retried = client.Post("/hq/updatePlayerProgress", progress, "application/x-www-form-urlencoded");
  ASSERT_TRUE(retried);
  EXPECT_EQ(retried->status, 200);
  EXPECT_EQ(json::parse(retried->body)["ServerReturnCode"], 0);

  // The player is known now, so the report is handed to the store without a thread waiting
  // for it; a locked store still makes the client retry.
  ASSERT_EQ(sqlite3_open(temp.Options().sqlitePath.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto lockedAgain = client.Post("/hq/updatePlayerProgress", progress, "application/x-www-form-urlencoded");
  // Released before any check on the answer, because a failing ASSERT would leave the test with
  // the lock held and the connection open.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(lockedAgain);
  EXPECT_EQ(lockedAgain->status, 503);
  EXPECT_EQ(json::parse(lockedAgain->body)["ServerReturnCode"], -1);
  // Stopped before the count, so no request is still at work when the rows are read.
  server.Stop();
  int64_t attempts = 0;
  store.Db().Run([&](Tx& tx) { attempts = tx.Query("SELECT SUM(attempts) FROM progress")[0][0].Int(); });
  // Would be 2 or 3 if a report answered with 503 were written after all, and the client's retry
  // would then count twice.
  EXPECT_EQ(attempts, 1);  // only the report answered 200 is stored
}

// The database's own socket seen through a relay that can be cut: down, it refuses new
// connections and breaks the open ones, as a killed or unreachable database does.
class PgRelay {
 public:
  // `target`: the folder of the database's socket and its port.
  PgRelay(std::string target, int port) : port_(port) {
    // PostgreSQL names its socket after its port, and clients given a folder as host look for that
    // name. The relay's own socket follows the same pattern, so only the host has to change in the
    // connection string.
    target_ = target + "/.s.PGSQL." + std::to_string(port);
    // mkdtemp writes the final name into this array, so it can't be a literal. A path directly
    // under /tmp also stays short enough for a socket address.
    char tmpl[] = "/tmp/hq-relay-XXXXXX";
    if (mkdtemp(tmpl)) folder_ = tmpl;
    // Started last, in the body, because the loop uses the flag, the mutex and the other members
    // declared after the thread.
    thread_ = std::thread([this] { Loop(); });
  }
  // The thread is joined before the sockets are closed, since it works on them without a lock. The
  // socket file must go before its folder, as rmdir removes only an empty one.
  ~PgRelay() {
    stop_ = true;
    thread_.join();
    Cut();
    ::unlink(Path().c_str());
    ::rmdir(folder_.c_str());
  }
  const std::string& Folder() const { return folder_; }
  // Applied by the relay's thread before these return.
  void Up() { Ask(1); }
  // Closes the open connections as well as the listener, and removes the socket file so that new
  // attempts find nothing.
  void Down() { Ask(2); }

 private:
  std::string Path() const { return folder_ + "/.s.PGSQL." + std::to_string(port_); }
  // Hands one order to the relay's thread and waits until it is carried out, usually within a poll
  // round of 10 ms. There is a single slot, so only one caller at a time, and never the relay's
  // own thread, which would wait for itself.
  void Ask(int what) {
    std::unique_lock lock(mutex_);
    asked_ = what;
    done_.wait(lock, [&] { return asked_ == 0; });
  }
  // Closes the listener and both ends of each pair, so client and database alike see their
  // connection end. Runs on the relay's thread, or in the destructor once that thread has
  // finished.
  void Cut() {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    for (auto [a, b] : pairs_) {
      ::close(a);
      ::close(b);
    }
    pairs_.clear();
  }
  // Opens a Unix socket that either listens on the path or connects to it, and returns -1 on
  // failure with nothing left open. Binding fails if the file already exists, so the caller
  // removes it first.
  static int Unix(const std::string& path, bool listen) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    int ok = listen ? ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 64) == 0
                    : ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (!ok) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  // Each round carries out a pending order, waits briefly for activity, accepts at most one new
  // client and moves one chunk per readable socket. While it runs, this thread alone touches the
  // listener and the pairs; only the order slot is shared.
  void Loop() {
    while (!stop_) {
      {
        std::lock_guard lock(mutex_);
        // Up on a relay that is already listening changes nothing but is still acknowledged below,
        // so the caller doesn't hang.
        if (asked_ == 1 && listener_ < 0) {
          ::unlink(Path().c_str());
          listener_ = Unix(Path(), true);
        } else if (asked_ == 2) {
          Cut();
          ::unlink(Path().c_str());
        }
        // Cleared only after the work is done, which is what lets Up and Down promise that their
        // effect is in place on return.
        if (asked_ != 0) {
          asked_ = 0;
          done_.notify_all();
        }
      }
      // Slot order is the listener, if there is one, then both ends of each pair. The index `i`
      // below walks the slots in this same order, so the two must be changed together.
      std::vector<pollfd> fds;
      if (listener_ >= 0) fds.push_back({listener_, POLLIN, 0});
      for (auto [a, b] : pairs_) {
        fds.push_back({a, POLLIN, 0});
        fds.push_back({b, POLLIN, 0});
      }
      // The timeout lets the loop notice orders and the stop flag without traffic; with nothing to
      // watch, the call is simply a 10 ms pause.
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      size_t i = 0;
      // The increment steps past the listener's slot even if it had no event. It happens only when
      // the listener exists, so `i` ends up at the first pair either way.
      if (listener_ >= 0 && (fds[i++].revents & POLLIN)) {
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // One database connection per client. If the database can't be reached, the client is
        // closed at once instead of being left waiting.
        int server = client >= 0 ? Unix(target_, false) : -1;
        if (server >= 0) {
          pairs_.emplace_back(client, server);
        } else if (client >= 0) {
          ::close(client);
        }
      }
      // A pair accepted in this round has no slot yet and must wait for the next. With a listener
      // and one old pair there are 3 slots: the old pair uses 1 and 2, then `i` is 3 and the loop
      // ends before the new one.
      for (size_t p = 0; p < pairs_.size() && i + 1 < fds.size() + 1; ++p, i += 2) {
        bool closed = false;
        for (int side = 0; side < 2 && i + side < fds.size(); ++side) {
          // Hang-ups and errors count as readable too, so that the recv below finds the end of the
          // connection.
          if (!(fds[i + side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          char buf[16384];
          int from = side == 0 ? pairs_[p].first : pairs_[p].second;
          int to = side == 0 ? pairs_[p].second : pairs_[p].first;
          ssize_t n = ::recv(from, buf, sizeof buf, 0);
          // Zero bytes means the other side closed, less means an error, and a partial send is
          // treated as a break. MSG_NOSIGNAL turns writing to a vanished peer into an error;
          // otherwise SIGPIPE would end the test program.
          if (n <= 0 || ::send(to, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) closed = true;
        }
        if (closed) {
          ::close(pairs_[p].first);
          ::close(pairs_[p].second);
          // Only marked here: erasing inside the loop would shift the later pairs away from their
          // slots. The sweep after the loop removes them.
          pairs_[p] = {-1, -1};
        }
      }
      std::erase_if(pairs_, [](const auto& pr) { return pr.first < 0; });
    }
  }

  int port_;
  std::string target_, folder_;
  std::thread thread_;
  // Atomic because the destructor sets it without taking the mutex.
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  // The pending order: 1 for up, 2 for down, 0 when there is none or it has been carried out.
  // Guarded by the mutex.
  int asked_ = 0;
  // -1 while the relay is down.
  int listener_ = -1;
  // Client end first, database end second.
  std::vector<std::pair<int, int>> pairs_;
};

// PostgreSQL down at start and gone for a while later: the server starts all the same and
// answers "retry" (503, code -1), connects once the database is there, and through an outage
// answers the devices it knows from what it has of them, for a bounded time.
TEST(HttpServerPostgresTest, TheServerRidesOutTheDatabaseBeingAway) {
  testing::TempStore temp("postgres");
  HQ_REQUIRE_BACKEND(temp);
  // A named variable because the regex matches point into this string and are used after the
  // search.
  std::string conninfo = temp.Options().pgConnection;
  std::smatch host, port;
  // Only a host that begins with a slash is a socket folder the relay can stand in for; with a
  // network host the test is skipped.
  if (!std::regex_search(conninfo, host, std::regex(R"(host=(/\S+))"))) GTEST_SKIP() << "not a local socket";
  // Without a port in the string PostgreSQL's default applies.
  int pgPort = std::regex_search(conninfo, port, std::regex(R"(port=(\d+))")) ? std::stoi(port[1]) : 5432;
  PgRelay relay(host[1], pgPort);
  DatabaseOptions o = temp.Options();
  o.pgConnection = conninfo + " host=" + relay.Folder();  // the last of a keyword counts
  // Must succeed although nothing can be reached; a store that insisted on a connection here would
  // end the test.
  auto store = std::make_unique<Store>(OpenDatabase(o));  // the database is down
  ManualClock clock(kStart);
  ServiceOptions so;
  so.clock = clock.AsClock();
  so.deviceRatePerSecond = 0;
  Service service(*store, so);
  HttpOptions ho;
  ho.port = 0;
  ho.accessLog = nullptr;
  ho.addressRatePerSecond = 0;
  ho.clock = clock.AsClock();
  HttpServer server(service, ho);
  httplib::Client client("127.0.0.1", server.Start());
  // Like the fixture's helper, but a missing answer isn't reported here; it leaves the status at 0
  // and fails the caller's check.
  auto post = [&](const std::string& op, const Fields& extra) {
    Fields f = {{"clientApiVersion", "1.2"}, {"secretKey", kSecret}, {"gameId", "77"}};
    f.insert(f.end(), extra.begin(), extra.end());
    auto res = client.Post(("/hq" + op).c_str(), Encode(f), "application/x-www-form-urlencoded");
    Answer a;
    if (res) {
      a.status = res->status;
      a.body = json::parse(res->body, nullptr, false);
    }
    return a;
  };
  auto device = [](const std::string& id) {
    return Fields{{"platform", "2"}, {"environment", "3"}, {"deviceId", id}, {"userAge", "0"}, {"lang", "English"},
                  {"deviceModel", "m"}, {"deviceOs", "o"}, {"clientVersion", "1.0"}};
  };
  auto retry = [](const Answer& a, const char* when) {
    EXPECT_EQ(a.status, 503) << when;
    EXPECT_EQ(a.body.value("ServerReturnCode", -99), -1) << when;
  };
  retry(post("/initialize", device("known")), "down at start");

  relay.Up();
  // The game can be created only now, through the same store object that was opened while the
  // database was away.
  GameRow g;
  g.id = 77;
  g.name = "outage";
  g.secret = HashSecret(kSecret);
  ASSERT_TRUE(store->CreateGame(g, kStart));
  Answer first = post("/initialize", device("known"));
  ASSERT_EQ(first.status, 200);
  int64_t id = first.body["playerId"];
  Fields report = {{"playerId", std::to_string(id)},
                   {"playerToken", first.body["playerToken"]},
                   {"progress", R"([{"stepName":"L001","stepCount":1,"stepDuration":3,"status":1}])"}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(post("/updatePlayerProgress", report).status, 200);

  // Down returns once the connections are cut, so the next request is certain to meet the outage.
  relay.Down();  // the pool's connections break under the statements sent next
  clock.Advance(61'000);  // past the game's cache and the device's last-seen interval
  // A write can't be answered from memory, so the client has to keep the report and send it again.
  retry(post("/updatePlayerProgress", report), "a write in the outage");
  // The known device still gets its own player id, from what the server remembers of it.
  Answer known = post("/initialize", device("known"));
  EXPECT_EQ(known.status, 200);
  EXPECT_EQ(known.body.value("playerId", int64_t{0}), id);
  // A new device would need a row of its own, and inventing an id for it would be wrong, so it is
  // told to retry.
  retry(post("/initialize", device("new")), "a device not known");
  // Taken from the options rather than written as a number, so the test follows the default.
  // Together with the 61 seconds before, the device's last good answer is now older than the
  // bound.
  clock.Advance(so.outageCacheMs);
  retry(post("/initialize", device("known")), "past the bound");

  relay.Up();
  // The same server and store recover by themselves once the database is reachable; nothing is
  // restarted.
  EXPECT_EQ(post("/initialize", device("known")).status, 200);
  EXPECT_EQ(post("/updatePlayerProgress", report).status, 200);
  server.Stop();
}

}  // namespace
}  // namespace hqserver
