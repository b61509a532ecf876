/*
 * Drives Service directly, without HTTP, against a SQLite store and a clock that the tests move by
 * hand. A request goes from form text through Form::Parse and Handle, and the JSON answer is
 * checked; stored effects are read back from the store itself. The fixture keeps default
 * ServiceOptions for cache age, last-seen interval and progress-key window, so the times in the
 * tests (2,000 ms, 60,000 ms, seven days) must follow those defaults. State builds up within a
 * test, which makes the order of its calls matter.
 */
#include "server/ops/service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <map>

#include "server/store/testing.h"

namespace hqserver {
namespace {

using nlohmann::json;
constexpr int64_t kStart = 1'700'000'000'000;

TEST(PickGroupTest, FollowsTheWeightsAndIsStable) {
  AbTest t;
  t.id = 9;
  // Weights 1, 3 and 0 add up to 4: of 4000 players about 1000 should fall in group 1, 3000 in
  // group 2 and none in group 3.
  t.groups = {{1, 1, "{}"}, {2, 3, "{}"}, {3, 0, "{}"}};
  std::map<int64_t, int> counts;
  for (int64_t p = 1; p <= 4000; ++p) {
    int64_t g = Service::PickGroup(p, t);
    ASSERT_EQ(g, Service::PickGroup(p, t));
    ++counts[g];
  }
  EXPECT_EQ(counts[3], 0);
  EXPECT_NEAR(counts[1], 1000, 150);
  EXPECT_NEAR(counts[2], 3000, 150);
}

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<Store>(OpenDatabase(temp_.Options()));
    GameRow g;
    g.id = 3;
    g.name = "three";
    // The store gets the hash, while requests carry the clear text that Call sends.
    g.secret = HashSecret("secret-three");
    g.remoteSettings = R"({"a":1})";
    ASSERT_TRUE(store_->CreateGame(g, kStart));
    ServiceOptions o;
    o.clock = clock_.AsClock();
    // Switches the per-device limit off, so repeated calls for one device are not refused while
    // the clock stands still.
    o.deviceRatePerSecond = 0;
    service_ = std::make_unique<Service>(*store_, o);
  }

  // Puts valid common fields in front of `body` and lets the operation block on the store. The
  // HTTP status is dropped, so tests tell refusals apart by "ServerReturnCode".
  json Call(const std::string& op, const std::string& body) {
    std::string error;
    auto form = Form::Parse("clientApiVersion=1.2&secretKey=secret-three&gameId=3&" + body, &error);
    EXPECT_TRUE(form) << error;
    return json::parse(service_->Handle(op, *form).body);
  }

  // The device id is fixed, so repeated calls mean the same player; another `model` makes it a
  // changed description of that device.
  json Init(const std::string& model = "m") {
    return Call("/initialize", "platform=2&environment=3&deviceId=dev&userAge=1&lang=English&deviceModel=" + model +
                                   "&deviceOs=o&clientVersion=1.5");
  }

  int64_t LastSeen() {
    int64_t v = 0;
    // Takes the first row without a filter, which is enough while a test has a single player.
    store_->Db().Run([&](Tx& tx) { v = tx.Query("SELECT last_seen_ms FROM players")[0][0].Int(); });
    return v;
  }

  // Members are destroyed in reverse order: the service goes before the store it refers to, and
  // the store before its temporary database.
  testing::TempStore temp_{"sqlite"};
  ManualClock clock_{kStart};
  std::unique_ptr<Store> store_;
  std::unique_ptr<Service> service_;
};

TEST_F(ServiceTest, LastSeenIsRefreshedOncePerIntervalAndOnAnyChange) {
  Init();
  EXPECT_EQ(LastSeen(), kStart);
  clock_.Advance(10'000);
  Init();
  EXPECT_EQ(LastSeen(), kStart);  // unchanged device within the interval: no write
  Init("other model");
  EXPECT_EQ(LastSeen(), kStart + 10'000);  // a changed description is written at once
  // Counted from the write at kStart + 10,000, this is exactly the 60,000 ms interval, and that
  // already counts as due.
  clock_.Advance(60'000);
  Init("other model");
  EXPECT_EQ(LastSeen(), kStart + 70'000);
}

TEST_F(ServiceTest, AdminChangesReachTheServerAfterTheCacheTime) {
  // "settings" is JSON text inside a JSON string, hence the second parse.
  EXPECT_EQ(json::parse(Init()["settings"].get<std::string>())["a"], 1);
  // Written to the store behind the service's back, so the cached game still answers with 1 until
  // it is 2,000 ms old.
  ASSERT_TRUE(store_->SetRemoteSettings(3, R"({"a":2})", kStart));
  EXPECT_EQ(json::parse(Init()["settings"].get<std::string>())["a"], 1);
  clock_.Advance(2'000);
  EXPECT_EQ(json::parse(Init()["settings"].get<std::string>())["a"], 2);
  // A new secret takes effect the same way, and the old one stops working.
  ASSERT_TRUE(store_->SetSecret(3, HashSecret("rotated-secret"), kStart));
  // The call above has just reloaded the game, so its cache time has to pass again.
  clock_.Advance(2'000);
  EXPECT_EQ(Init()["ServerReturnCode"], 3);
}

TEST_F(ServiceTest, AnswersWithoutBlockingComeFromTheCacheAlone) {
  std::string device = "platform=2&environment=3&deviceId=dev&userAge=1&lang=English&deviceModel=m&deviceOs=o"
                       "&clientVersion=1.5";
  // Returns the whole Reply, since `needsStore` is not part of the JSON body.
  auto quick = [&](const std::string& op, const std::string& body) {
    std::string error;
    auto form = Form::Parse("clientApiVersion=1.2&secretKey=secret-three&gameId=3&" + body, &error);
    return service_->Handle(op, *form, /*mayBlock=*/false);
  };
  // A device not seen yet, and every write, need the store: nothing happens until asked again.
  EXPECT_TRUE(quick("/initialize", device).needsStore);
  EXPECT_TRUE(quick("/updatePlayerProgress", "playerId=1&progress=[]").needsStore);
  int64_t count = 0;
  store_->Db().Run([&](Tx& tx) { count = tx.Query("SELECT COUNT(*) FROM players")[0][0].Int(); });
  EXPECT_EQ(count, 0);
  // This blocking call creates the player and fills the game and device caches that the quick
  // calls below rely on.
  json first = Init();
  // Known now: answered the same, while another process holds the store locked.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(temp_.Options().sqlitePath.c_str(), &other), SQLITE_OK);
  // While this transaction is open no other connection can write, so a quick answer that needed a
  // write could not succeed.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  Reply r = quick("/initialize", device);
  ASSERT_FALSE(r.needsStore);
  json again = json::parse(r.body);
  EXPECT_EQ(again["playerId"], first["playerId"]);
  EXPECT_EQ(again["playerToken"], first["playerToken"]);
  EXPECT_EQ(again["settings"], first["settings"]);
  EXPECT_EQ(quick("/initialize", device + "&deviceModel=x").needsStore, false);  // the first value counts
  EXPECT_TRUE(quick("/initialize", "platform=2&environment=3&deviceId=dev&userAge=2&lang=English&deviceModel=m"
                                   "&deviceOs=o&clientVersion=1.5")
                  .needsStore);  // a changed description is a write
  EXPECT_EQ(json::parse(quick("/initialize", "platform=x").body)["ServerReturnCode"], 1);  // refusals need nothing
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // With the lock released, the cache age alone accounts for the next result.
  clock_.Advance(2'000);
  EXPECT_TRUE(quick("/initialize", device).needsStore);  // the game's cache has aged
}

TEST_F(ServiceTest, AProgressBatchResentUnderItsKeyCountsOnceWithinTheWindow) {
  std::string player = "playerId=" + std::to_string(Init()["playerId"].get<int64_t>());
  const std::string level = "&progress=[{\"stepName\":\"L001\",\"stepCount\":1,\"stepDuration\":2,\"status\":1}]";
  auto attempts = [&] {
    auto funnel = store_->Funnel(3);
    return funnel.empty() ? int64_t{0} : funnel[0].attempts;
  };
  // Cases share one player and run in order, so `attemptsAfter` is a running total; adding a
  // counted case shifts the later ones and the totals after the loop. A refused key (code 1)
  // leaves the total alone, meaning its batch is not counted either. An empty key is refused,
  // unlike an absent one.
  struct Case {
    const char* key;  // the form's text after "progressKey="; null: no field
    int code;
    int64_t attemptsAfter;
  } cases[] = {
      {nullptr, 0, 1},
      {nullptr, 0, 2},  // without a key every request counts, as before keys
      {"0123456789abcdef0123456789abcdef", 0, 3},
      {"0123456789abcdef0123456789abcdef", 0, 3},  // the resend: success, not counted
      {"Other-key_2", 0, 4},
      {"", 1, 4},
      {"has%20space", 1, 4},
      {"semi%3Bcolon", 1, 4},
      {"%C3%A9t%C3%A9", 1, 4},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0, 5},    // 64
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 1, 5},   // 65
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "(none)");
    json a = Call("/updatePlayerProgress", player + level + (c.key ? std::string("&progressKey=") + c.key : ""));
    EXPECT_EQ(a["ServerReturnCode"], c.code) << a;
    EXPECT_EQ(attempts(), c.attemptsAfter);
  }

  // Remembered for the window; forgotten by the first prune after it, at most a minute later.
  const std::string again = player + level + "&progressKey=0123456789abcdef0123456789abcdef";
  // The key was stored at kStart, so it is now one millisecond short of the window and the resend
  // is still recognised.
  clock_.Advance(7 * 24 * 3600 * 1000LL - 1);
  EXPECT_EQ(Call("/updatePlayerProgress", again)["ServerReturnCode"], 0);
  EXPECT_EQ(attempts(), 5);
  // The key's age is now the window plus 59,999 ms. Counting again also shows that the resend just
  // before did not renew it.
  clock_.Advance(60'000);
  EXPECT_EQ(Call("/updatePlayerProgress", again)["ServerReturnCode"], 0);
  EXPECT_EQ(attempts(), 6);
}

TEST_F(ServiceTest, UnknownOperationIsRefused) {
  // The common fields are valid here, so code 6 is down to the operation's name.
  json a = Call("/deletePlayer", "playerId=1");
  EXPECT_EQ(a["ServerReturnCode"], 6);
}

}  // namespace
}  // namespace hqserver
