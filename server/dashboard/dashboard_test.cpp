/*
 * Checks the dashboard from the outside: requests go in through Handle, and status, headers and
 * JSON figures are compared with values worked out by hand from a small seeded game. A test on the
 * store runs once per database backend, with a writer connection that seeds it, a read-only
 * connection that the dashboard reads, and a manual clock both sides share. Since figures are
 * cached and sessions expire by that clock, tests move it forward instead of sleeping, and the
 * order of writes, clock steps and requests decides what each answer holds. Two tests go through
 * the router or real sockets instead, and the last group checks the token file, path and date
 * rules without a store.
 */
#include "server/dashboard/dashboard.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "server/dashboard/readouts.h"
#include "server/http/http_server.h"
#include "server/http/request_router.h"
#include "server/ops/service.h"
#include "server/store/testing.h"

namespace hqserver {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int64_t kDay = 86400000;
// One hour past midnight, so adding or subtracting whole kDay steps lands in the neighbouring
// calendar day: kNow - kDay is 2026-12-12 01:00. Expected dates below are derived from this value,
// and changing it changes them all.
constexpr int64_t kNow = 20800 * kDay + 3600000;  // 2026-12-13, one hour in
// It has to keep the rules of a token file (16 to 512 printable characters, no blanks), since the
// token file test expects it to be accepted. It also holds no character that needs escaping in a
// form body, because the sign-in tests post it as it is.
const std::string kToken = "0123456789abcdef-dashboard-token";

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// line can already read the file. Binary mode keeps "\r\n" unchanged, which a token file case
// relies on. A file that cannot be opened is not reported here.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Builds the request directly, so Handle is called without the HTTP layer: header names arrive
// spelled exactly as the test gives them, and no Host is added.
PlainRequest Get(std::string target, std::vector<std::pair<std::string, std::string>> headers = {}) {
  PlainRequest r;
  r.method = "GET";
  r.target = std::move(target);
  r.headers = std::move(headers);
  return r;
}

PlainRequest Bearer(std::string target) { return Get(std::move(target), {{"Authorization", "Bearer " + kToken}}); }

// Returns the first header whose name matches exactly, case included. A missing header and an
// empty one both give "", so comparing with "" is how a test states that a header was not set.
std::string HeaderOf(const PlainResponse& r, const std::string& name) {
  for (const auto& [k, v] : r.headers) {
    if (k == name) return v;
  }
  return {};
}

// A writer on a fresh store, the dashboard on a read-only connection to it, and a web folder
// with a file outside it that no request may reach.
class DashboardTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    HQ_REQUIRE_BACKEND(temp_);
    // The writer opens first: a read-only connection could not set up a fresh store by itself.
    writer_ = std::make_unique<Store>(OpenDatabase(temp_.Options()));
    DatabaseOptions ro = temp_.Options();
    ro.readOnly = true;
    // OpenSqlite or OpenPostgres is called directly with the read-only options; an empty
    // pgConnection is what marks the SQLite backend.
    reader_ = std::make_unique<Store>(ro.pgConnection.empty() ? OpenSqlite(ro) : OpenPostgres(ro));
    fs::path base = temp_.Folder();
    web_ = base / "web";
    Write(web_ / "index.html", "<!doctype html><title>games</title>");
    Write(web_ / "game.html", "<!doctype html><title>game</title>");
    Write(web_ / "app.js", "'use strict';");
    Write(web_ / "vendor" / "chart.umd.js", "/* chart */");
    Write(web_ / "notes.md", "# no type for this");
    Write(base / "outside.txt", "SECRET-OUTSIDE");
    // create_symlink throws when the name is taken, so a leftover link goes first; remove does not
    // mind a missing file. The link lies inside the web folder but points outside it, which a
    // check of the path's text alone would let through.
    fs::remove(web_ / "escape.txt");
    fs::create_symlink(base / "outside.txt", web_ / "escape.txt");
    SeedFixture();
    DashboardOptions o;
    o.token = kToken;
    o.webRoot = web_.string();
    o.clock = clock_.AsClock();
    // Ten seconds instead of the default minute; the cache test advances the clock by exactly this
    // much.
    o.maxAgeMs = 10000;
    // The dashboard's own store is read-only, so a sign-out has to be written through the writer.
    o.signOutStore = writer_.get();
    // Kept so that a test can build a second dashboard with the same token, clock and sign-out
    // store, as another server on the same store would have.
    options_ = o;
    dashboard_ = std::make_unique<Dashboard>(*reader_, o);
  }

  // Game 12: three players. p1 (organic, group 1) finishes L1 after 2 failures; p2 (source
  // "adnet", group 2) finishes L1 and reaches L10; p3 (group 2) reaches L1 only.
  void SeedFixture() {
    GameRow g;
    g.id = 12;
    g.name = "Fixture Game";
    g.secret = HashSecret("fixture-secret");
    // One test with two groups. The players are put into groups by hand below, so the weights do
    // not decide who lands where; they only come back as figures in the ab-tests answer.
    g.abTests = R"([{"id":1,"groups":[{"id":1,"weight":30},{"id":2,"weight":70}]}])";
    ASSERT_TRUE(writer_->CreateGame(g, kNow));
    DeviceInfo d;
    d.model = "Pixel 7";
    d.os = "Android 14";
    for (int i = 0; i < 3; ++i) players_.push_back(writer_->RegisterDevice(12, "dev-" + std::to_string(i), d, kNow).playerId);
    writer_->AssignAbGroup(players_[0], 1, 1);
    writer_->AssignAbGroup(players_[1], 1, 2);
    writer_->AssignAbGroup(players_[2], 1, 2);
    // Under the step names the game sends.
    const std::string l1 = LevelStepName(1), l10 = LevelStepName(10);
    // Each entry is step, attempts, seconds, wins. This player has 2 attempts without a win in 100
    // s, then 1 winning attempt in 60 s: 3 attempts and 160 s in all. Over the three players L1
    // gets 3 + 1 + 4 = 8 attempts.
    writer_->AddProgress(12, players_[0], {{l1, 2, 100, 0}, {l1, 1, 60, 1}});
    // The L10 entry has no win, so this player counts as having reached level 10 but not as a
    // finisher of it.
    writer_->AddProgress(12, players_[1], {{l1, 1, 30, 1}, {l10, 1, 90, 0}});
    writer_->AddProgress(12, players_[2], {{l1, 4, 200, 0}});
    Attribution a;
    a.organic = false;
    a.refSource = "adnet";
    // The only player given an attribution here; the other two have none and are expected to count
    // as "Organic".
    writer_->SetAttribution(12, players_[1], "{}", a, kNow);
    // 300 is the session's length in seconds. The last number of the ad entry is its whole
    // revenue, not a price to multiply: 2 and 0.5 are expected to give a banner revenue of 0.5,
    // not 1.0.
    SessionRecord s1{std::to_string(players_[0]) + "_a", 300, {{"main", "net", "banner", 2, 0.5}}};
    SessionRecord s2{std::to_string(players_[1]) + "_b", 100, {{"main", "net", "rewarded", 1, 1.25}}};
    writer_->StoreSessionRecords(12, players_[0], {s1}, kNow);
    // Dated one day after the install, which makes this player the one who returns on D1 and gives
    // the sessions and revenue read-outs a second day.
    writer_->StoreSessionRecords(12, players_[1], {s2}, kNow + kDay);
    // Both reports name the same model and system, so they fold into one device row with an
    // average quality of (2 + 3) / 2 = 2.5.
    writer_->AddPerformance(12, players_[0], "Pixel 7", "Android 14", 2, 30, 40, kNow);
    writer_->AddPerformance(12, players_[1], "Pixel 7", "Android 14", 3, 50, 60, kNow);
  }

  // For requests that should succeed. The status check does not stop the test, so after an error
  // answer parse still runs and may throw if the body is not JSON; the path and body printed by
  // the check then show the cause.
  json Api(const std::string& path) {
    PlainResponse r = dashboard_->Handle(Bearer("/dashboard/api" + path));
    EXPECT_EQ(r.status, 200) << path << " " << r.body;
    return json::parse(r.body);
  }

  // Members are destroyed in reverse order, so the dashboard goes before the stores it refers to,
  // and those before the temporary store and the clock. Keep this order when adding members.
  testing::TempStore temp_{GetParam()};
  ManualClock clock_{kNow};
  std::unique_ptr<Store> writer_, reader_;
  std::unique_ptr<Dashboard> dashboard_;
  DashboardOptions options_;
  fs::path web_;
  std::vector<int64_t> players_;
};

// Adds one player who differs from the fixture's three in platform, version, install day and
// campaign, so that each filter can single out a known row and each unfiltered figure is the
// fixture's plus this player's.
TEST_P(DashboardTest, RolledUpReadOutsFollowTheirFilters) {
  // A fourth player on another platform and version, installed the day before, who comes back the
  // next day (D1), wins L1 on the first try and came through a campaign whose name a spreadsheet
  // would run as a formula.
  DeviceInfo d;
  d.platform = 2;
  d.clientVersion = 1.5;
  // Installed on 2026-12-12 but playing on 2026-12-13, which makes a cohort of its own with one
  // install and one D1 return.
  int64_t p4 = writer_->RegisterDevice(12, "dev-other", d, kNow - kDay).playerId;
  writer_->AddProgress(12, p4, {{LevelStepName(1), 1, 42, 1}}, std::nullopt, kNow);
  writer_->StoreSessionRecords(12, p4, {SessionRecord{std::to_string(p4) + "_x", 80, {{"main", "net", "banner", 1, 0.75}}}},
                               kNow);
  Attribution a;
  a.organic = false;
  a.refSource = "video";
  a.refCampaign = "=HYPERLINK(1)";
  writer_->SetAttribution(12, p4, "{}", a, kNow);
  clock_.Advance(kDay);  // today is the day after: the figures of a day after install have come

  json funnel = Api("/games/12/funnel?platform=2");
  ASSERT_EQ(funnel.size(), 1u);
  EXPECT_EQ(funnel[0]["step"], "L001");
  EXPECT_EQ(funnel[0]["players"], 1);
  EXPECT_EQ(funnel[0]["wins"], 1);
  EXPECT_EQ(funnel[0]["winRate"], 1.0);
  EXPECT_EQ(funnel[0]["medianSeconds"], 42.0);
  EXPECT_EQ(Api("/games/12/funnel?version=1.5"), funnel);
  // A well-formed filter that matches nobody gives an empty list, not an error; malformed ones are
  // checked at the end of this test.
  EXPECT_EQ(Api("/games/12/funnel?platform=9"), json::array());
  // Every player: L1 reached by four, L10 by one (a drop-off of three in four); wins of L1: p1,
  // p2 and p4 once each.
  json all = Api("/games/12/funnel");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["players"], 4);
  EXPECT_EQ(all[0]["wins"], 3);
  // One of the four players who reached L1 also reached L10, so the drop-off is 1 - 1/4 = 0.75.
  EXPECT_EQ(all[0]["dropOff"], 0.75);
  EXPECT_EQ(all[1]["dropOff"], nullptr);  // nothing after the last level shown
  // A span of days: the players who reached a level then (the fixture's first records came with
  // no time, so on 1970-01-01). Medians are of all days: not compared.
  json today = Api("/games/12/funnel?from=2026-12-13&to=2026-12-13");
  ASSERT_EQ(today.size(), 1u);
  // The other fields of this day's row must equal the platform 2 row, because the fourth player is
  // the only one with progress dated that day.
  today[0].erase("medianSeconds");
  funnel[0].erase("medianSeconds");
  EXPECT_EQ(today, funnel);

  json days = Api("/games/12/days?platform=2");
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0]["day"], "2026-12-13");
  EXPECT_EQ(days[0]["activePlayers"], 1);
  EXPECT_EQ(days[0]["sessions"], 1);
  EXPECT_EQ(days[0]["arpdau"], 0.75);
  json every = Api("/games/12/days?from=2026-12-13&to=2026-12-14");
  ASSERT_EQ(every.size(), 2u);
  EXPECT_EQ(every[0]["activePlayers"], 2);  // p1's session and p4's
  // Play time is shared among the day's active players: (300 + 80) / 2 = 190.
  EXPECT_EQ(every[0]["playSecondsPerPlayer"], 190.0);
  EXPECT_EQ(every[1]["activePlayers"], 1);  // p2's session a day later

  json retention = Api("/games/12/retention?platform=2");
  ASSERT_EQ(retention.size(), 1u);
  EXPECT_EQ(retention[0]["cohort"], "2026-12-12");
  EXPECT_EQ(retention[0]["installs"], 1);
  EXPECT_EQ(retention[0]["d1"], 1);
  EXPECT_EQ(retention[0]["d1Rate"], 1.0);
  EXPECT_EQ(retention[0]["d7"], nullptr);  // the seventh day has not come yet
  json cohorts = Api("/games/12/retention?platform=0");
  ASSERT_EQ(cohorts.size(), 1u);
  // Platform 0 is what the fixture's devices have without setting it, so this cohort is the three
  // of them, all installed on 2026-12-13.
  EXPECT_EQ(cohorts[0]["installs"], 3);
  EXPECT_EQ(cohorts[0]["d1"], 1);  // p2 came back on the day after

  json campaigns = Api("/games/12/campaigns");
  EXPECT_EQ(campaigns, (json{{{"source", "Organic"}, {"campaign", ""}, {"installs", 2}},
                             {{"source", "adnet"}, {"campaign", ""}, {"installs", 1}},
                             {{"source", "video"}, {"campaign", "=HYPERLINK(1)"}, {"installs", 1}}}));
  EXPECT_EQ(Api("/games/12/campaigns?platform=2").size(), 1u);

  json groups = Api("/games/12/ab-groups");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]["players"], 1);
  EXPECT_EQ(groups[0]["revenue"], 0.5);
  EXPECT_EQ(groups[0]["d1Rate"], 0.0);
  EXPECT_EQ(groups[1]["players"], 2);
  EXPECT_EQ(groups[1]["revenue"], 1.25);
  // Group 2 holds two players and one came back the next day: 1/2. The fourth player was assigned
  // to no group and so appears in neither row.
  EXPECT_EQ(groups[1]["d1Rate"], 0.5);
  EXPECT_EQ(groups[1]["d7Rate"], nullptr);

  // A malformed filter has to give 400 rather than be ignored, since figures for all players would
  // then pass for filtered ones. The cases cover text, two dots, a sign, too many digits, an
  // impossible month and a missing leading digit.
  for (const char* bad : {"/games/12/funnel?platform=abc", "/games/12/days?version=1..2", "/games/12/days?version=-1",
                          "/games/12/retention?platform=1234", "/games/12/campaigns?from=2026-13-01",
                          "/games/12/ab-groups?version=.5"}) {
    EXPECT_EQ(dashboard_->Handle(Bearer(std::string("/dashboard/api") + bad)).status, 400) << bad;
  }
  EXPECT_EQ(dashboard_->Handle(Bearer("/dashboard/api/games/13/days")).status, 404);
}

TEST_P(DashboardTest, FiguresOfEachReadOut) {
  json games = Api("/games");
  ASSERT_EQ(games.size(), 1u);
  // Compares the whole object, so a field added to the answer fails here until it is listed.
  EXPECT_EQ(games[0], (json{{"id", 12}, {"name", "Fixture Game"}, {"players", 3}}));

  json funnel = Api("/games/12/funnel");
  ASSERT_EQ(funnel.size(), 2u);
  EXPECT_EQ(funnel[0]["step"], "L001");
  EXPECT_EQ(funnel[0]["players"], 3);
  EXPECT_EQ(funnel[0]["finishers"], 2);
  EXPECT_EQ(funnel[0]["attempts"], 8);
  EXPECT_EQ(funnel[0]["step"], "L001");
  EXPECT_DOUBLE_EQ(funnel[0]["medianSeconds"].get<double>(), 50.0);  // of 160/3, 30, 50 per attempt
  EXPECT_EQ(funnel[1]["step"], "L010");
  EXPECT_EQ(funnel[1]["finishers"], 0);

  json sessions = Api("/games/12/sessions");
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0], (json{{"day", "2026-12-13"}, {"sessions", 1}, {"averageSeconds", 300.0}, {"playSeconds", 300}}));
  // Both ends of a range are included: a range from a day to the same day still returns that day's
  // row.
  EXPECT_EQ(Api("/games/12/sessions?from=2026-12-14&to=2026-12-14").size(), 1u);

  json revenue = Api("/games/12/revenue");
  ASSERT_EQ(revenue.size(), 2u);
  EXPECT_DOUBLE_EQ(revenue[0]["formats"]["banner"].get<double>(), 0.5);
  EXPECT_DOUBLE_EQ(revenue[0]["formats"]["rewarded"].get<double>(), 0.0);
  EXPECT_DOUBLE_EQ(revenue[1]["total"].get<double>(), 1.25);

  EXPECT_EQ(Api("/games/12/installs"), json::parse(R"([{"source":"Organic","installs":2},{"source":"adnet","installs":1}])"));

  json ab = Api("/games/12/ab-tests");
  ASSERT_EQ(ab.size(), 2u);
  EXPECT_EQ(ab[1]["group"], 2);
  EXPECT_EQ(ab[1]["weight"], 70);
  EXPECT_EQ(ab[1]["players"], 2);
  EXPECT_EQ(ab[1]["reachedLevel10"], 1);
  // One of the group's two players has an L10 record: 1/2.
  EXPECT_DOUBLE_EQ(ab[1]["level10Rate"].get<double>(), 0.5);

  json devices = Api("/games/12/devices");
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["reports"], 2);
  EXPECT_DOUBLE_EQ(devices[0]["averageQuality"].get<double>(), 2.5);
}

TEST_P(DashboardTest, TheReadConnectionCannotWrite) {
  // The connection itself must refuse the write, whatever the dashboard code does; the player
  // count afterwards shows that nothing was deleted.
  EXPECT_ANY_THROW(reader_->Db().Run([](Tx& tx) { tx.Exec("DELETE FROM players"); }));
  EXPECT_EQ(Api("/games")[0]["players"], 3);
}

TEST_P(DashboardTest, FiguresAreKeptForTheirAgeThenRefreshedBehindTheAnswer) {
  EXPECT_EQ(Api("/games/12/installs").size(), 2u);
  Attribution a;
  a.organic = false;
  a.refSource = "video";
  // Moves the first player from "Organic" to "video", so a fresh count has three sources (Organic,
  // adnet, video) instead of two. The row count alone then tells old figures from new.
  writer_->SetAttribution(12, players_[0], "{}", a, kNow);
  EXPECT_EQ(Api("/games/12/installs").size(), 2u);  // still fresh
  clock_.Advance(10000);
  EXPECT_EQ(Api("/games/12/installs").size(), 2u);  // stale, answered at once, computed anew behind it
  // The refresh runs behind the answer, so without this wait the next request could still get the
  // old figures and the test would fail at random.
  dashboard_->Figures().WaitIdle();
  EXPECT_EQ(Api("/games/12/installs").size(), 3u);
}

// Pages and endpoints must refuse alike, and the refusal may not carry a game name or level step.
// The raw token is refused as a cookie as well, since a cookie has to hold a signed expiry
// instead.
TEST_P(DashboardTest, NoTokenOrAWrongOneGetsNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> headers;
  } cases[] = {
      {"none", {}},
      {"wrong bearer", {{"Authorization", "Bearer " + kToken + "x"}}},
      {"token as basic", {{"Authorization", "Basic " + kToken}}},
      {"empty bearer", {{"Authorization", "Bearer "}}},
      {"token as cookie", {{"Cookie", "hq_dashboard=" + kToken}}},
      {"forged cookie", {{"Cookie", "hq_dashboard=00ff"}}},
  };
  for (const auto& c : cases) {
    for (const char* target : {"/dashboard/api/games", "/dashboard/api/games/12/funnel", "/dashboard/",
                               "/dashboard/games/12"}) {
      PlainResponse r = dashboard_->Handle(Get(target, c.headers));
      EXPECT_EQ(r.status, 401) << c.what << " " << target;
      EXPECT_EQ(r.body.find("Fixture"), std::string::npos) << c.what;
      EXPECT_EQ(r.body.find("L001"), std::string::npos) << c.what;
    }
  }
  EXPECT_EQ(dashboard_->Handle(Bearer("/dashboard/games/12")).status, 200);
}

TEST_P(DashboardTest, SignInSetsAStrictHttpOnlyCookieThatIsNotTheToken) {
  PlainRequest post;
  post.method = "POST";
  post.target = "/dashboard/login";
  post.headers = {{"Host", "127.0.0.1:9"}, {"Origin", "http://127.0.0.1:9"}};
  post.body = "token=wrong-token-wrong-token";
  PlainResponse wrong = dashboard_->Handle(post);
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(HeaderOf(wrong, "Set-Cookie"), "");

  post.body = "token=" + kToken;
  PlainResponse ok = dashboard_->Handle(post);
  ASSERT_EQ(ok.status, 303);
  EXPECT_EQ(HeaderOf(ok, "Location"), "/dashboard/");
  std::string cookie = HeaderOf(ok, "Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  EXPECT_NE(cookie.find("Path=/dashboard"), std::string::npos);
  EXPECT_EQ(cookie.find(kToken), std::string::npos);
  // Cuts off the attributes and keeps "name=value", the part a browser sends back.
  std::string pair = cookie.substr(0, cookie.find(';'));
  EXPECT_EQ(dashboard_->Handle(Get("/dashboard/api/games", {{"Cookie", "other=1; " + pair}})).status, 200);
  // Header names are matched without regard to case, and the line before shows the cookie being
  // found among others.
  EXPECT_EQ(dashboard_->Handle(Get("/dashboard/api/games", {{"cookie", pair}})).status, 200);

  // The token in the body is still the right one, so the 403 comes from the Origin not matching
  // the Host.
  post.headers = {{"Host", "127.0.0.1:9"}, {"Origin", "https://elsewhere.example"}};
  EXPECT_EQ(dashboard_->Handle(post).status, 403);

  // The sign-in holds for twelve hours on the server's clock; an expiry changed by hand is not ours.
  std::string value = pair.substr(pair.find('=') + 1);
  // The value is an expiry in ms, a dot and a MAC. Taking off one hour leaves an expiry 11 hours
  // ahead, so the refusal must come from the MAC and not from the time having run out.
  std::string edited = std::to_string(std::stoll(value.substr(0, value.find('.'))) - 3600 * 1000) +
                       value.substr(value.find('.'));
  EXPECT_EQ(dashboard_->Handle(Get("/dashboard/api/games", {{"Cookie", "hq_dashboard=" + edited}})).status, 401);
  // One millisecond before the expiry the cookie still works; at the expiry itself it is refused.
  clock_.Advance(12 * 3600 * 1000 - 1);
  EXPECT_EQ(dashboard_->Handle(Get("/dashboard/api/games", {{"Cookie", pair}})).status, 200);
  clock_.Advance(1);
  EXPECT_EQ(dashboard_->Handle(Get("/dashboard/api/games", {{"Cookie", pair}})).status, 401);
}

// Each request carries a valid token, so the status reflects the input alone: 400 for an id, date
// or range that is malformed or out of bounds, 404 for a well-formed name or id that does not
// exist.
TEST_P(DashboardTest, BadInputIsRefusedWithoutData) {
  struct Case {
    std::string target;
    int status;
  } cases[] = {
      {"/dashboard/api/games/abc/funnel", 400},
      {"/dashboard/api/games/-3/funnel", 400},
      {"/dashboard/api/games/0/funnel", 400},
      {"/dashboard/api/games/99999999999999999999/funnel", 400},
      {"/dashboard/api/games/12abc/sessions", 400},
      {"/dashboard/games/1e3", 400},
      {"/dashboard/api/games/13/funnel", 404},
      {"/dashboard/games/13", 404},
      {"/dashboard/api/games/12/nothing", 404},
      {"/dashboard/api/games/12", 404},
      {"/dashboard/api/games/12/sessions?from=2026-12-11&to=2026-12-10", 400},
      {"/dashboard/api/games/12/revenue?from=2026-13-01", 400},
      {"/dashboard/api/games/12/revenue?from=2026-02-30", 400},
      {"/dashboard/api/games/12/sessions?to=1970-01-01", 400},
      {"/dashboard/api/games/12/sessions?from=2001-01-01&to=2099-01-01", 400},
      {"/dashboard/api/games/12/sessions?from=%zz", 400},
      {"/dashboard/nothing", 404},
  };
  for (const auto& c : cases) {
    PlainResponse r = dashboard_->Handle(Bearer(c.target));
    EXPECT_EQ(r.status, c.status) << c.target << " " << r.body;
    EXPECT_EQ(r.body.find("Fixture"), std::string::npos) << c.target;
  }
  PlainRequest post = Bearer("/dashboard/api/games");
  post.method = "POST";
  // The path and token are fine here, so it is the method that is refused.
  EXPECT_EQ(dashboard_->Handle(post).status, 405);
}

TEST_P(DashboardTest, StaticFilesStayInsideTheirFolder) {
  // Traversal, plain and percent-encoded, the symbolic link, a hidden name, a folder and a file of
  // unknown type all give the same 404, so the answer does not tell which rule refused the path.
  for (const char* target :
       {"/dashboard/static/../outside.txt", "/dashboard/static/%2e%2e/outside.txt", "/dashboard/static/escape.txt",
        "/dashboard/static/vendor/../../outside.txt", "/dashboard/static//etc/passwd", "/dashboard/static/.hidden",
        "/dashboard/static/notes.md", "/dashboard/static/vendor", "/dashboard/static/", "/dashboard/static/a\\b.js"}) {
    PlainResponse r = dashboard_->Handle(Bearer(target));
    EXPECT_EQ(r.status, 404) << target;
    EXPECT_EQ(r.body.find("SECRET-OUTSIDE"), std::string::npos) << target;
  }
  // Sent without a token on purpose: static files are open, while the page at the end of this test
  // needs one.
  PlainResponse js = dashboard_->Handle(Get("/dashboard/static/app.js"));
  EXPECT_EQ(js.status, 200);
  EXPECT_EQ(HeaderOf(js, "Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(HeaderOf(js, "Cache-Control"), "no-cache");
  EXPECT_EQ(HeaderOf(js, "X-Content-Type-Options"), "nosniff");
  EXPECT_NE(HeaderOf(js, "Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  // "no-cache" lets a browser keep the file but makes it ask each time; sending the ETag back then
  // costs a 304 without a body. Files under vendor are kept for a day without asking.
  EXPECT_EQ(dashboard_->Handle(Get("/dashboard/static/app.js", {{"If-None-Match", HeaderOf(js, "ETag")}})).status, 304);
  EXPECT_EQ(HeaderOf(dashboard_->Handle(Get("/dashboard/static/vendor/chart.umd.js")), "Cache-Control"),
            "public, max-age=86400");
  PlainResponse page = dashboard_->Handle(Bearer("/dashboard/"));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(HeaderOf(page, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(HeaderOf(page, "Cache-Control"), "no-store");
}

// The route through the HTTP layer's own request path: answers, HEAD, the body limit, the
// operations beside it, and an access log without the token.
TEST_P(DashboardTest, ServedBesideTheOperations) {
  Service service(*writer_, ServiceOptions{});
  HttpOptions ho;
  FILE* log = std::tmpfile();
  ho.accessLog = log;
  Dashboard* d = dashboard_.get();
  // The limit of 64 bytes is small so that a body of 65 goes just past it. The handler holds a
  // plain pointer, which is valid because the fixture outlives the router.
  ho.extraRoutes.push_back(ExtraRoute{Dashboard::kPrefix, 64, [d](const PlainRequest& r) { return d->Handle(r); }});
  RequestRouter router(service, ho);
  std::string auth = "Authorization: Bearer " + kToken + "\r\n";
  // Four requests in one run of bytes, answered in order into one string; the searches below
  // depend on that order, each starting from the answer found before it.
  std::string out = router.ServeBytes("GET /dashboard/api/games HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n" +
                                          "HEAD /dashboard/api/games HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n" +
                                          "GET /dashboardx HTTP/1.1\r\nHost: x\r\n\r\n" +
                                          "POST /hq/nothing HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n",
                                      "127.0.0.1");
  size_t first = out.find("HTTP/1.1 200");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find("Fixture Game"), std::string::npos);
  size_t second = out.find("HTTP/1.1 200", first + 1);
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_EQ(out.find("Fixture Game", second), std::string::npos);  // HEAD: the length, no body
  EXPECT_NE(out.find("HTTP/1.1 404", second), std::string::npos);  // "/dashboardx" is not the dashboard
  std::string big = router.ServeBytes("POST /dashboard/login HTTP/1.1\r\nHost: x\r\nContent-Length: 65\r\n\r\n" +
                                          std::string(65, 'a'),
                                      "127.0.0.1");
  EXPECT_EQ(big.substr(0, 12), "HTTP/1.1 413");
  // The log was written through this same handle, so it has to go back to the start before
  // reading. The string is then cut to the bytes actually read.
  std::rewind(log);
  std::string logged(4096, '\0');
  logged.resize(std::fread(logged.data(), 1, logged.size(), log));
  std::fclose(log);
  EXPECT_NE(logged.find("GET /dashboard/api/games 200"), std::string::npos) << logged;
  EXPECT_EQ(logged.find(kToken), std::string::npos);
}

// Signing out ends the session on every server of the store: a cookie copied before it is
// refused afterwards, though its 12 hours have not run out. Through the server's own sockets.
TEST_P(DashboardTest, SigningOutRevokesTheCookieEverywhere) {
  Service service(*writer_, ServiceOptions{});
  HttpOptions ho;
  // Port 0 lets the system pick a free one, which Start returns, so test runs at the same time do
  // not collide.
  ho.port = 0;
  ho.accessLog = nullptr;
  ho.addressRatePerSecond = 0;
  Dashboard* d = dashboard_.get();
  ho.extraRoutes.push_back(ExtraRoute{Dashboard::kPrefix, 8 * 1024, [d](const PlainRequest& r) { return d->Handle(r); }});
  HttpServer server(service, ho);
  int port = server.Start();
  httplib::Client client("127.0.0.1", port);
  // Signs in and returns the cookie pair, or an empty string when the request fails. No Origin
  // header is given and the sign-in is still accepted; it is a foreign one that gets refused.
  auto signIn = [&] {
    auto res = client.Post("/dashboard/login", "token=" + kToken, "application/x-www-form-urlencoded");
    EXPECT_TRUE(res);
    std::string cookie = res ? res->get_header_value("Set-Cookie") : "";
    return cookie.substr(0, cookie.find(';'));
  };
  // Returns 0 when no answer came at all, which no expected status equals.
  auto status = [&](const std::string& cookie) {
    auto res = client.Get("/dashboard/api/games", httplib::Headers{{"Cookie", cookie}});
    return res ? res->status : 0;
  };
  std::string copied = signIn();
  ASSERT_FALSE(copied.empty());
  EXPECT_EQ(status(copied), 200);
  // Another server on the same store, which has seen the cookie work.
  Dashboard other(*reader_, options_);
  PlainRequest withCookie = Get("/dashboard/api/games", {{"Cookie", copied}});
  EXPECT_EQ(other.Handle(withCookie).status, 200);

  // Puts the sign-out a second after the sign-in, since it revokes only sessions begun before it.
  clock_.Advance(1000);
  // A sign-out posted without a session ends nobody's.
  EXPECT_EQ(client.Post("/dashboard/logout", "", "application/x-www-form-urlencoded")->status, 303);
  EXPECT_EQ(status(copied), 200);
  auto out = client.Post("/dashboard/logout", httplib::Headers{{"Cookie", copied}}, "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->status, 303);
  EXPECT_EQ(status(copied), 401);
  // The other server may go on using the sign-out time it read earlier for signOutCacheMs. With
  // the 1000 ms above, its first request is now 3000 ms back, past the 2000 ms allowed, so it has
  // to read the store again.
  clock_.Advance(options_.signOutCacheMs);
  EXPECT_EQ(other.Handle(withCookie).status, 401);
  // A new sign-in works again; the bearer token was never a session.
  clock_.Advance(1);
  EXPECT_EQ(status(signIn()), 200);
  EXPECT_EQ(client.Get("/dashboard/api/games", httplib::Headers{{"Authorization", "Bearer " + kToken}})->status, 200);
  server.Stop();
}

// Runs each TEST_P above once per backend; the fixture hands the name to its temporary store
// through GetParam.
INSTANTIATE_TEST_SUITE_P(Backends, DashboardTest, ::testing::ValuesIn(testing::kBackends));

TEST(DashboardRules, TokenFileMustBeOwnersOnlyAndLongEnough) {
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("dash-token-" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct Case {
    std::string text;
    mode_t mode;
    bool ok;
    const char* says;
  } cases[] = {
      {kToken + "\n", 0600, true, ""},
      {kToken + "\r\nsecond line", 0400, true, ""},
      {kToken + "\n", 0640, false, "owner only"},
      {kToken + "\n", 0604, false, "owner only"},
      {"short\n", 0600, false, "16 to 512"},
      {"with blank inside token\n", 0600, false, "16 to 512"},
      {"", 0600, false, "cannot be read"},
  };
  for (const auto& c : cases) {
    fs::path file = dir / "token";
    // The file of an earlier case may have mode 0400, which its owner cannot reopen for writing,
    // so each case starts with a new file. The mode is set only after the text is written, for the
    // same reason.
    fs::remove(file);
    Write(file, c.text);
    ::chmod(file.c_str(), c.mode);
    std::string error;
    auto token = ReadTokenFile(file.string(), &error);
    EXPECT_EQ(token.has_value(), c.ok) << c.text;
    if (c.ok) {
      // Both accepted files give the bare token: the line ending, "\r" included, and what follows
      // the first line are left out.
      EXPECT_EQ(*token, kToken);
    }
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find(kToken), std::string::npos);  // never echoed
  }
  std::string error;
  EXPECT_FALSE(ReadTokenFile((dir / "missing").string(), &error));
  fs::remove_all(dir);
}

TEST(DashboardRules, RelativePaths) {
  for (const char* ok : {"app.js", "vendor/chart.umd.js", "a-b_c.d/e.css"}) EXPECT_TRUE(SafeRelativePath(ok)) << ok;
  // The rule works on the text as given, without decoding: "%2e%2e/x" fails because '%' is not an
  // allowed character.
  for (const char* bad : {"", "/etc/passwd", "../x", "a/../b", "a/./b", ".env", "a//b", "a/", "a\\b", "%2e%2e/x",
                          "a b"}) {
    EXPECT_FALSE(SafeRelativePath(bad)) << bad;
  }
}

TEST(DashboardRules, DayRanges) {
  std::string error;
  // Day 0 counts as no day, so the earliest accepted date is later than 1970-01-01.
  EXPECT_EQ(ParseDay("1970-01-01"), std::nullopt);
  // Days are counted from 1970-01-01; this one lies three before day 20800, the day of kNow.
  EXPECT_EQ(ParseDay("2026-12-10"), 20797);
  EXPECT_EQ(ParseDay("2024-02-29"), 19782);
  EXPECT_EQ(ParseDay("2023-02-29"), std::nullopt);
  // Month and day need both digits.
  EXPECT_EQ(ParseDay("2026-1-10"), std::nullopt);
  // Either end may be left out, and leaving out both is a valid range.
  EXPECT_TRUE(ParseDayRange("", "", &error));
  EXPECT_TRUE(ParseDayRange("2026-01-01", "2026-01-01", &error));
  EXPECT_FALSE(ParseDayRange("2026-01-02", "2026-01-01", &error));
  EXPECT_EQ(error, "the date range is reversed");
  // Both dates are valid and in order; the span of 7305 days is what gets refused.
  EXPECT_FALSE(ParseDayRange("2000-01-01", "2020-01-01", &error));
}

}  // namespace
}  // namespace hqserver
