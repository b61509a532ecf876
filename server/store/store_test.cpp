#include "server/store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "server/store/testing.h"

namespace hqserver {
namespace {

constexpr int64_t kNow = 1'700'000'000'000;  // 2023-11-14 22:13:20 UTC

class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<testing::TempStore>(GetParam());
    HQ_REQUIRE_BACKEND(*temp_);
    store_ = std::make_unique<Store>(OpenDatabase(temp_->Options()));
    GameRow g;
    g.id = 5;
    g.name = "five";
    g.secret = HashSecret("secret-five");
    ASSERT_TRUE(store_->CreateGame(g, kNow));
  }

  int64_t Register(const std::string& device, int64_t game = 5) {
    DeviceInfo d;
    d.platform = 2;
    d.model = "Pixel";
    d.os = "Android 13";
    d.clientVersion = 1.0;
    return store_->RegisterDevice(game, device, d, kNow).playerId;
  }

  std::unique_ptr<testing::TempStore> temp_;
  std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, SchemaMigrationIsIdempotent) {
  // A second server (or an admin command) opening the same store must not redo the schema.
  auto again = OpenDatabase(temp_->Options());
  Store second(std::move(again));
  ASSERT_TRUE(second.GetGame(5));
  EXPECT_EQ(second.GetGame(5)->name, "five");
  EXPECT_FALSE(second.GetGame(6));
}

TEST_P(StoreTest, GamesKeepOnlyTheSecretHash) {
  GameRow dup;
  dup.id = 5;
  dup.name = "again";
  dup.secret = HashSecret("x-secret");
  EXPECT_FALSE(store_->CreateGame(dup, kNow));
  auto g = store_->GetGame(5);
  ASSERT_TRUE(g);
  EXPECT_TRUE(VerifySecret("secret-five", g->secret));
  EXPECT_EQ(g->secret.hash.find("secret-five"), std::string::npos);
  EXPECT_TRUE(store_->SetGameSettings(5, R"({"trackProgress":false})", kNow));
  EXPECT_FALSE(store_->SetGameSettings(99, "{}", kNow));
  EXPECT_EQ(store_->GetGame(5)->gameSettings, R"({"trackProgress":false})");
  EXPECT_EQ(store_->ListGames().size(), 1u);
}

TEST_P(StoreTest, OnePlayerPerGameAndDevice) {
  GameRow other;
  other.id = 6;
  other.name = "six";
  other.secret = HashSecret("secret-six");
  ASSERT_TRUE(store_->CreateGame(other, kNow));
  int64_t a = Register("device-a");
  EXPECT_NE(a, 0);
  EXPECT_GT(a, 0);
  EXPECT_EQ(Register("device-a"), a);
  EXPECT_NE(Register("device-b"), a);
  EXPECT_NE(Register("device-a", 6), a);  // the same device in another game is another player
  auto ref = store_->FindPlayer(a);
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->gameId, 5);
  EXPECT_EQ(ref->deviceId, "device-a");
  EXPECT_FALSE(store_->FindPlayer(12345));
}

TEST_P(StoreTest, ProgressIsMergedPerStepAndStatus) {
  int64_t p = Register("d");
  store_->AddProgress(5, p, {{"L001", 1, 30, 0}, {"L001", 1, 50, 1}});
  store_->AddProgress(5, p, {{"L001", 2, 70, 0}, {"GameStart", 1, 9, 1}});
  int64_t q = Register("e");
  store_->AddProgress(5, q, {{"L001", 1, 10, 1}, {"L002", 1, 20, 0}});
  auto funnel = store_->Funnel(5);
  ASSERT_EQ(funnel.size(), 3u);
  EXPECT_EQ(funnel[0].stepName, "GameStart");
  const FunnelRow& l1 = funnel[1];
  EXPECT_EQ(l1.stepName, "L001");
  EXPECT_EQ(l1.attempts, 5);
  EXPECT_EQ(l1.wins, 2);
  // Per player: p spent 150 s over 4 attempts (37.5), q 10 s over 1; median of the two.
  EXPECT_DOUBLE_EQ(l1.medianSeconds, (37.5 + 10) / 2);
  EXPECT_EQ(funnel[2].level, 2);
}

TEST_P(StoreTest, AKeyedProgressBatchCountsOncePerPlayerUntilItsKeyIsPruned) {
  int64_t p = Register("d");
  int64_t q = Register("e");
  const std::vector<ProgressRecord> level = {{"L001", 1, 30, 1}};
  EXPECT_TRUE(store_->AddProgress(5, p, level, "k1", kNow));
  EXPECT_FALSE(store_->AddProgress(5, p, level, "k1", kNow + 1000)) << "a resend";
  EXPECT_TRUE(store_->AddProgress(5, p, level, "k2", kNow + 2000));
  EXPECT_TRUE(store_->AddProgress(5, q, level, "k1", kNow)) << "keys are per player";
  EXPECT_TRUE(store_->AddProgress(5, p, level)) << "no key: counted every time";
  EXPECT_EQ(store_->Funnel(5).at(0).attempts, 4);

  EXPECT_EQ(store_->PruneProgressKeys(kNow + 1), 2) << "p's and q's k1";
  EXPECT_TRUE(store_->AddProgress(5, p, level, "k1", kNow + 3000)) << "a forgotten key counts again";
  EXPECT_FALSE(store_->AddProgress(5, p, level, "k2", kNow + 3000));
  EXPECT_EQ(store_->Funnel(5).at(0).attempts, 5);
}

// A resend can reach another server, or another connection of the same one, while the first
// attempt is still in its transaction.
TEST_P(StoreTest, ConcurrentSendsOfOneProgressBatchCountOnce) {
  int64_t p = Register("d");
  constexpr int kThreads = 8, kBatches = 20;
  std::vector<std::thread> threads;
  std::atomic<int> added{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int b = 0; b < kBatches; ++b) {
        if (store_->AddProgress(5, p, {{"L001", 1, 2, 1}}, "batch-" + std::to_string(b), kNow)) ++added;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(added.load(), kBatches);
  EXPECT_EQ(store_->Funnel(5).at(0).attempts, kBatches);
}

TEST_P(StoreTest, SessionRecordsAreStoredOnceByKey) {
  int64_t p = Register("d");
  std::string k1 = std::to_string(p) + "_1700000000";
  std::string k2 = std::to_string(p) + "_1700080000";  // the next day
  std::vector<SessionRecord> first = {{k1, 45, {{"", "NetA", "Banner", 2, 0.5}}}};
  EXPECT_EQ(store_->StoreSessionRecords(5, p, first, kNow), 1);
  std::vector<SessionRecord> resent = {{k1, 45, {{"", "NetA", "Banner", 2, 0.5}}}, {k2, 15, {}}};
  EXPECT_EQ(store_->StoreSessionRecords(5, p, resent, kNow), 1);
  EXPECT_EQ(store_->ConfirmSessionKeys(5, std::nullopt, {k1, k2, "unknown"}), 2);
  EXPECT_EQ(store_->ConfirmSessionKeys(5, std::nullopt, {k1, k2}), 0);  // only what is newly confirmed counts
  store_->AddLegacySession(5, p, kNow / 86400000, LegacySession{30, 1, 1, 1, 1, 2, 0});
  auto days = store_->Sessions(5);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].day, "2023-11-14");
  EXPECT_EQ(days[0].sessions, 2);  // one record + one legacy report
  EXPECT_DOUBLE_EQ(days[0].averageSeconds, (45 + 30) / 2.0);
  EXPECT_DOUBLE_EQ(days[0].adRevenue, 0.5 + 3);
  EXPECT_EQ(days[1].day, "2023-11-15");
  EXPECT_EQ(days[1].sessions, 1);
}

TEST_P(StoreTest, ReceiptsAreRecognisedAgain) {
  int64_t p = Register("d");
  int64_t q = Register("e");
  Payment pay;
  pay.receipt = "receipt-1";
  pay.price = "1.99";
  pay.currency = "EUR";
  EXPECT_EQ(store_->RecordPayment(5, p, pay, false, kNow).kind, PaymentOutcome::Kind::Stored);
  EXPECT_EQ(store_->RecordPayment(5, p, pay, false, kNow).kind, PaymentOutcome::Kind::Duplicate);
  EXPECT_EQ(store_->RecordPayment(5, q, pay, false, kNow).kind, PaymentOutcome::Kind::OtherPlayer);
  EXPECT_EQ(store_->FindReceiptOwner(5, Sha256Hex("receipt-1")), p);
}

TEST_P(StoreTest, InstallsBySource) {
  int64_t a = Register("a");
  int64_t b = Register("b");
  Register("c");
  Attribution paid;
  paid.organic = false;
  paid.refSource = "netx";
  store_->SetAttribution(5, a, "{}", paid, kNow);
  store_->SetAttribution(5, b, "{}", paid, kNow);
  auto installs = store_->Installs(5);
  ASSERT_EQ(installs.size(), 2u);
  EXPECT_EQ(installs[0].source, "netx");
  EXPECT_EQ(installs[0].installs, 2);
  EXPECT_EQ(installs[1].source, "Organic");
  EXPECT_EQ(installs[1].installs, 1);
}

TEST_P(StoreTest, AbAssignmentIsKeptOnceMade) {
  int64_t p = Register("d");
  EXPECT_FALSE(store_->FindAbGroup(p, 1));
  EXPECT_EQ(store_->AssignAbGroup(p, 1, 2), 2);
  EXPECT_EQ(store_->AssignAbGroup(p, 1, 3), 2);
  EXPECT_EQ(store_->FindAbGroup(p, 1), 2);
}

// Concurrent writers share transactions; a request that fails must take only its own writes back.
TEST_P(StoreTest, ConcurrentFailuresUndoOnlyTheirOwnWrites) {
  constexpr int kThreads = 8, kEach = 40;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        int64_t n = t * 1000 + i;
        try {
          store_->Db().Run([&](Tx& tx) {
            tx.Exec("INSERT INTO ab_assignments (player_id, test_id, group_id) VALUES ($1, 1, 1)", {n});
            if (n % 5 == 0) throw std::runtime_error("request failed");
          });
        } catch (const std::runtime_error&) {
          ++failures;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  int64_t rows = 0, failed = 0;
  store_->Db().Run([&](Tx& tx) {
    rows = tx.Query("SELECT COUNT(*) FROM ab_assignments")[0][0].Int();
    failed = tx.Query("SELECT COUNT(*) FROM ab_assignments WHERE player_id % 5 = 0")[0][0].Int();
  });
  EXPECT_EQ(failures.load(), kThreads * kEach / 5);
  EXPECT_EQ(rows, kThreads * kEach - failures.load());
  EXPECT_EQ(failed, 0);
}

// Writes of several players share transactions and commits. One request failing, by throwing
// or by a statement the database refuses, fails alone; every other request is committed by the
// time it returns, as seen from another transaction.
TEST_P(StoreTest, GroupedWritesFailAloneAndReturnCommitted) {
  constexpr int kThreads = 8, kEach = 30;
  store_->Db().Run([](Tx& tx) { tx.Exec("INSERT INTO ab_assignments (player_id, test_id, group_id) VALUES (7, 9, 1)"); });
  std::vector<std::thread> threads;
  std::atomic<int> failures{0}, unseen{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        int64_t n = t * 1000 + i;
        try {
          store_->Db().RunGrouped(n, [&](Tx& tx) {
            tx.Exec("INSERT INTO ab_assignments (player_id, test_id, group_id) VALUES ($1, 1, 1)", {n});
            if (n % 7 == 0) throw std::runtime_error("request failed");
            if (n % 7 == 3) tx.Exec("INSERT INTO ab_assignments (player_id, test_id, group_id) VALUES (7, 9, 2)");
          });
        } catch (const std::runtime_error&) {
          ++failures;
          continue;
        }
        store_->Db().Run([&](Tx& tx) {
          if (tx.Query("SELECT 1 FROM ab_assignments WHERE player_id = $1", {n}).empty()) ++unseen;
        });
      }
    });
  }
  for (auto& th : threads) th.join();
  int64_t rows = 0, failed = 0;
  store_->Db().Run([&](Tx& tx) {
    rows = tx.Query("SELECT COUNT(*) FROM ab_assignments WHERE test_id = 1")[0][0].Int();
    failed = tx.Query("SELECT COUNT(*) FROM ab_assignments WHERE test_id = 1 AND player_id % 7 IN (0, 3)")[0][0].Int();
  });
  int expectedFailures = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) expectedFailures += (t * 1000 + i) % 7 == 0 || (t * 1000 + i) % 7 == 3;
  }
  EXPECT_EQ(failures.load(), expectedFailures);
  EXPECT_EQ(unseen.load(), 0);
  EXPECT_EQ(rows, kThreads * kEach - expectedFailures);
  EXPECT_EQ(failed, 0);
}

// Waits for a number of answers from the store's threads.
class Answers {
 public:
  void Add(std::exception_ptr error, bool added) {
    std::lock_guard lock(mutex_);
    errors_.push_back(error);
    added_ += added;
    cv_.notify_all();
  }
  std::vector<std::exception_ptr> WaitFor(size_t n) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return errors_.size() >= n; });
    return errors_;
  }
  int Added() {
    std::lock_guard lock(mutex_);
    return added_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::exception_ptr> errors_;
  int added_ = 0;
};

// Progress handed over without waiting (and on PostgreSQL written a batch at a time): every
// report is answered exactly once, the repeat of a key is answered as not added, and what was
// answered as stored is in the store by then, step names verbatim.
TEST_P(StoreTest, ProgressHandedOverIsAnsweredOnceEachAndStoredByThen) {
  int64_t a = Register("dev-a"), b = Register("dev-b");
  const std::string odd = R"(L"1\,{x} é)";
  Answers answers;
  constexpr int kReports = 40;
  for (int i = 0; i < kReports; ++i) {
    std::vector<ProgressRecord> records{{i % 3 ? "L1" : odd, 1, 10, 0}};
    std::optional<std::string> key;
    if (i % 4 == 0) key = "k" + std::to_string(i % 8);  // each of k0 and k4 sent five times
    store_->AddProgressLater(5, i % 2 ? a : b, std::move(records), key, kNow,
                             [&](std::exception_ptr e, bool added) { answers.Add(e, added); });
  }
  auto errors = answers.WaitFor(kReports);
  ASSERT_EQ(errors.size(), size_t{kReports});
  for (auto& e : errors) EXPECT_FALSE(e);
  // k0 and k4 both go to player b (even i), so each counts once: 30 without a key + 2.
  EXPECT_EQ(answers.Added(), 32);
  int64_t attempts = 0, seconds = 0;
  std::set<std::string> steps;
  store_->Db().Run([&](Tx& tx) {
    Row sums = tx.Query("SELECT SUM(attempts), SUM(seconds) FROM progress")[0];
    attempts = sums[0].Int();
    seconds = sums[1].Int();
    for (const Row& r : tx.Query("SELECT step_name FROM progress")) steps.insert(r[0].Text());
  });
  EXPECT_EQ(attempts, 32);
  EXPECT_EQ(seconds, 320);
  EXPECT_EQ(steps, (std::set<std::string>{"L1", odd}));
}

// A report the database refuses (PostgreSQL takes no text that is not UTF-8) fails alone, also
// when it was written together with others; the others are stored.
TEST_P(StoreTest, AProgressReportTheDatabaseRefusesFailsAlone) {
  if (GetParam() != "postgres") GTEST_SKIP() << "SQLite stores any bytes";
  int64_t a = Register("dev-a");
  Answers answers;
  constexpr int kReports = 20, kBad = 7;
  for (int i = 0; i < kReports; ++i) {
    std::vector<ProgressRecord> records{{i == kBad ? "L\xff" : "L1", 1, 10, 0}};
    store_->AddProgressLater(5, a, std::move(records), std::nullopt, kNow,
                             [&](std::exception_ptr e, bool added) { answers.Add(e, added); });
  }
  auto errors = answers.WaitFor(kReports);
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(), [](const auto& e) { return e != nullptr; }), 1);
  EXPECT_EQ(answers.Added(), kReports - 1);
  int64_t attempts = 0;
  store_->Db().Run([&](Tx& tx) { attempts = tx.Query("SELECT SUM(attempts) FROM progress")[0][0].Int(); });
  EXPECT_EQ(attempts, kReports - 1);
}

// What the roll-ups hold, summed over their shards, rows that count nothing left out.
std::vector<std::string> RollupSnapshot(Database& db) {
  std::vector<std::string> out;
  const char* queries[] = {
      "SELECT 'f', game_id, day, platform, client_version, step_name, SUM(players), SUM(finishers), SUM(attempts), "
      "SUM(wins) FROM funnel_days GROUP BY game_id, day, platform, client_version, step_name",
      "SELECT 's', game_id, platform, client_version, step_name, tenths, SUM(players) FROM funnel_speeds "
      "GROUP BY game_id, platform, client_version, step_name, tenths HAVING SUM(players) <> 0",
      "SELECT 'a', game_id, day, cohort_day, platform, client_version, SUM(players) FROM activity_days "
      "GROUP BY game_id, day, cohort_day, platform, client_version",
      "SELECT 'd', game_id, day, platform, client_version, SUM(sessions), SUM(seconds), SUM(revenue) FROM session_days "
      "GROUP BY game_id, day, platform, client_version",
      "SELECT 'g', game_id, test_id, group_id, cohort_day, age, platform, client_version, SUM(players), SUM(revenue) "
      "FROM ab_days GROUP BY game_id, test_id, group_id, cohort_day, age, platform, client_version",
      "SELECT 'r', game_id, day, format, SUM(revenue) FROM revenue_days GROUP BY game_id, day, format",
      "SELECT 'ab', game_id, test_id, group_id, SUM(players), SUM(reached) FROM ab_groups "
      "GROUP BY game_id, test_id, group_id",
      "SELECT 'dv', game_id, device_model, device_os, SUM(reports), SUM(quality), SUM(initial_fps), SUM(final_fps), "
      "SUM(players) FROM device_stats GROUP BY game_id, device_model, device_os",
  };
  db.Run([&](Tx& tx) {
    for (const char* q : queries) {
      for (const Row& r : tx.Query(q)) {
        std::string line;
        for (size_t i = 0; i < r.size(); ++i) line += r[i].Text() + "|";
        out.push_back(line);
      }
    }
  });
  std::sort(out.begin(), out.end());
  return out;
}

TEST_P(StoreTest, RollupsKeptAsWritesLandMatchARecountOfTheRecords) {
  // Players on two platforms and versions; each plays on the day it installed (kNow), so the
  // recount, which files old progress under the install day, must find the very same figures.
  std::vector<int64_t> players;
  for (int i = 0; i < 6; ++i) {
    DeviceInfo d;
    d.platform = 1 + i % 2;
    d.clientVersion = i < 3 ? 1.0 : 1.5;
    d.model = "Pixel";
    d.os = "Android 13";
    players.push_back(store_->RegisterDevice(5, "roll-" + std::to_string(i), d, kNow).playerId);
    store_->AssignAbGroup(players.back(), 1, 1 + i % 3);
  }
  store_->AssignAbGroup(players[3], 2, 1);
  store_->AssignAbGroup(players[4], 2, 2);
  store_->AssignAbGroup(players[4], 2, 1);  // kept in its first group, counted once
  auto rec = [](const char* step, int64_t count, int64_t seconds, int status) {
    return ProgressRecord{step, count, seconds, status};
  };
  // Fails then a win (the finisher counted once, the player's speed moving bucket), both statuses
  // in one batch, a second win, a resent keyed batch, a zero-attempt record.
  store_->AddProgress(5, players[0], {rec("L001", 2, 70, 0)}, std::nullopt, kNow);
  store_->AddProgress(5, players[0], {rec("L001", 1, 20, 1), rec("L002", 1, 33, 0)}, std::nullopt, kNow);
  store_->AddProgress(5, players[0], {rec("L001", 1, 15, 1)}, std::string("k1"), kNow);
  store_->AddProgress(5, players[0], {rec("L001", 1, 15, 1)}, std::string("k1"), kNow);
  store_->AddProgress(5, players[1], {rec("L001", 3, 90, 0), rec("L001", 1, 25, 1), rec("GameStart", 0, 0, 1)},
                      std::nullopt, kNow);
  // Level 10 reached: once by a lost try and then again by a win (the player counted once).
  store_->AddProgress(5, players[0], {rec("L010", 1, 60, 0)}, std::nullopt, kNow);
  store_->AddProgress(5, players[0], {rec("L010", 1, 50, 1)}, std::nullopt, kNow);
  store_->AddProgress(5, players[3], {rec("L010", 1, 55, 1)}, std::nullopt, kNow);
  // Performance reports: one model reported twice by one player and once by another.
  store_->AddPerformance(5, players[0], "Pixel", "Android 13", 2, 30, 58, kNow);
  store_->AddPerformance(5, players[0], "Pixel", "Android 13", 3, 40, 60, kNow);
  store_->AddPerformance(5, players[5], "Pixel", "Android 13", 1, 20, 45, kNow);
  store_->AddPerformance(5, players[5], "Galaxy", "Android 14", 2, 50, 59, kNow);
  // Many reports at once, so the stores also group them (one statement per batch on PostgreSQL).
  std::atomic<int> left{0};
  std::mutex m;
  std::condition_variable cv;
  for (int round = 0; round < 8; ++round) {
    for (size_t p = 1; p < players.size(); ++p) {
      ++left;
      std::vector<ProgressRecord> batch = {rec("L001", 1, 10 + round, round % 3 == 0 ? 1 : 0),
                                           rec(round % 2 ? "L002" : "L003", 1 + round % 2, 40, round % 2)};
      if (round >= 6 && p % 2 == 0) batch.push_back(rec("L010", 1, 70, round % 2));
      store_->AddProgressLater(5, players[p], batch, std::nullopt, kNow, [&](std::exception_ptr e, bool) {
        EXPECT_FALSE(e);
        std::lock_guard lock(m);
        if (--left == 0) cv.notify_all();
      });
    }
  }
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return left == 0; });
  }
  for (size_t p = 0; p < players.size(); ++p) {
    SessionRecord s{std::to_string(players[p]) + "_a", 100 + static_cast<int64_t>(p), {{"main", "net", "banner", 1, 0.5}}};
    SessionRecord t{std::to_string(players[p]) + "_b", 30, {}};
    store_->StoreSessionRecords(5, players[p], {s, t, s}, kNow);
  }
  // The older clients' daily reports count too, twice on one day.
  LegacySession legacy;
  legacy.duration = 50;
  legacy.estBanner = 3;
  store_->AddLegacySession(5, players[2], kNow / 86400000 + 1, legacy);
  legacy.estRewarded = 2;
  store_->AddLegacySession(5, players[2], kNow / 86400000 + 1, legacy);
  std::vector<std::string> kept = RollupSnapshot(store_->Db());
  ASSERT_FALSE(kept.empty());
  store_->Db().Run([](Tx& tx) { RebuildRollups(tx); });
  EXPECT_EQ(kept, RollupSnapshot(store_->Db()));
  // A store of the version before the roll-ups: opening it adds them, counted from its records.
  store_->Db().Run([](Tx& tx) {
    for (const char* t : {"funnel_days", "funnel_speeds", "player_days", "activity_days", "session_days", "ab_days"}) {
      tx.Exec(std::string("DROP TABLE ") + t);
    }
    tx.Exec("DROP INDEX players_game_platform");
    tx.Exec("UPDATE schema_version SET version = 4");
  });
  Store upgraded(OpenDatabase(temp_->Options()));
  EXPECT_EQ(kept, RollupSnapshot(upgraded.Db()));
  // A store of the version before the read-outs' roll-ups (revenue, A/B groups, devices) gets them
  // counted from its records when opened.
  upgraded.Db().Run([](Tx& tx) {
    for (const char* t : {"revenue_days", "ab_groups", "device_players", "device_stats"}) {
      tx.Exec(std::string("DROP TABLE ") + t);
    }
    tx.Exec("UPDATE schema_version SET version = 5");
  });
  Store readoutsAdded(OpenDatabase(temp_->Options()));
  EXPECT_EQ(kept, RollupSnapshot(readoutsAdded.Db()));
  // And the figures themselves, for one row: L001 on platform 1, version 1.0 (players 0 and 2).
  // Player 0: 2 fails, a win and a keyed win (counted once); player 2: 8 rounds, wins in 0, 3, 6.
  store_->Db().Run([](Tx& tx) {
    Rows r = tx.Query("SELECT SUM(players), SUM(finishers), SUM(attempts), SUM(wins) FROM funnel_days WHERE "
                      "game_id = 5 AND platform = 1 AND client_version = $1 AND step_name = 'L001'",
                      {1.0});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0].Int(), 2);
    EXPECT_EQ(r[0][1].Int(), 2);
    EXPECT_EQ(r[0][2].Int(), 12);
    EXPECT_EQ(r[0][3].Int(), 5);
    // Test 1 (groups 1 + i % 3): L010 reached by players 0 and 3 by hand, and by players 2 and 4
    // in the grouped rounds (group 3 gets player 2, group 2 player 4, group 1 players 0 and 3).
    Rows g = tx.Query("SELECT group_id, SUM(players), SUM(reached) FROM ab_groups WHERE game_id = 5 AND test_id = 1 "
                      "GROUP BY group_id ORDER BY group_id");
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0][1].Int(), 2);
    EXPECT_EQ(g[0][2].Int(), 2);
    EXPECT_EQ(g[1][2].Int(), 1);
    EXPECT_EQ(g[2][2].Int(), 1);
    // Test 2: players 3 and 4, each reaching level 10 once.
    Rows t2 = tx.Query("SELECT SUM(players), SUM(reached) FROM ab_groups WHERE game_id = 5 AND test_id = 2");
    EXPECT_EQ(t2.at(0)[0].Int(), 2);
    EXPECT_EQ(t2[0][1].Int(), 2);
    Rows d = tx.Query("SELECT SUM(reports), SUM(quality), SUM(players) FROM device_stats WHERE game_id = 5 AND "
                      "device_model = 'Pixel'");
    EXPECT_EQ(d.at(0)[0].Int(), 3);
    EXPECT_EQ(d[0][1].Int(), 6);
    EXPECT_EQ(d[0][2].Int(), 2);
  });
}

TEST_P(StoreTest, APlayerWhoReachedLevel10BeforeATestBeganCountsAsReachedInItsGroup) {
  DeviceInfo d;
  d.platform = 2;
  d.clientVersion = 1.0;
  int64_t early = store_->RegisterDevice(5, "reach-early", d, kNow).playerId;
  int64_t late = store_->RegisterDevice(5, "reach-late", d, kNow).playerId;
  store_->AddProgress(5, early, {ProgressRecord{"L010", 1, 40, 1}}, std::nullopt, kNow);
  store_->AssignAbGroup(early, 3, 1);
  store_->AssignAbGroup(late, 3, 1);
  store_->AssignAbGroup(early, 3, 2);  // an existing assignment is kept and not counted again
  auto reach = [&] {
    std::pair<int64_t, int64_t> out;
    store_->Db().Run([&](Tx& tx) {
      Rows r = tx.Query("SELECT SUM(players), SUM(reached) FROM ab_groups WHERE game_id = 5 AND test_id = 3 AND "
                        "group_id = 1");
      out = {r.at(0)[0].Int(), r[0][1].Int()};
    });
    return out;
  };
  EXPECT_EQ(reach(), std::make_pair(int64_t{2}, int64_t{1}));
  // The later player reaching it through the grouped path counts once more; the recount agrees.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  store_->AddProgressLater(5, late, {ProgressRecord{"L010", 2, 90, 0}}, std::nullopt, kNow,
                           [&](std::exception_ptr e, bool) {
                             EXPECT_FALSE(e);
                             std::lock_guard lock(m);
                             done = true;
                             cv.notify_all();
                           });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
  }
  EXPECT_EQ(reach(), std::make_pair(int64_t{2}, int64_t{2}));
  store_->Db().Run([](Tx& tx) { RebuildRollups(tx); });
  EXPECT_EQ(reach(), std::make_pair(int64_t{2}, int64_t{2}));
}

// Two servers on one database, each with a roll-up slot of its own: their writes land on rows of
// their own, and together they sum to what a recount of the records finds.
TEST_P(StoreTest, ServersWithRollupSlotsOfTheirOwnSumToTheRecount) {
  Store other(OpenDatabase(temp_->Options()));
  store_->SetRollupSlot(1);
  other.SetRollupSlot(2);
  int64_t a = Register("slot-a"), b = Register("slot-b");
  store_->AssignAbGroup(a, 1, 1);
  other.AssignAbGroup(b, 1, 1);
  Answers answers;
  int sent = 0;
  // Each player's reports go to one server at a time, as a client sends its next batch only once
  // the last is answered; the two servers write at once.
  for (int round = 0; round < 4; ++round) {
    for (auto [s, p] : {std::pair{store_.get(), round % 2 ? a : b}, std::pair{&other, round % 2 ? b : a}}) {
      s->AddProgressLater(5, p, {{"L001", 1, 20, round % 2}, {"L010", 1, 30, 0}}, std::nullopt, kNow,
                          [&](std::exception_ptr e, bool added) { answers.Add(e, added); });
      ++sent;
    }
    answers.WaitFor(sent);
  }
  auto errors = answers.WaitFor(sent);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), nullptr), sent);
  store_->AddProgress(5, a, {{"L002", 2, 50, 1}}, std::nullopt, kNow);
  // A recount knows a player's active days from the session records only: both send one.
  store_->StoreSessionRecords(5, a, {{std::to_string(a) + "_s", 40, {}}}, kNow);
  other.StoreSessionRecords(5, b, {{std::to_string(b) + "_s", 60, {{"main", "net", "banner", 1, 0.25}}}}, kNow);
  other.AddPerformance(5, b, "Pixel", "Android 13", 2, 30, 55, kNow);
  std::vector<int64_t> slots;
  store_->Db().Run([&](Tx& tx) {
    for (const Row& r : tx.Query("SELECT DISTINCT shard / 16 FROM funnel_days ORDER BY 1")) slots.push_back(r[0].Int());
  });
  EXPECT_EQ(slots, (std::vector<int64_t>{1, 2}));
  std::vector<std::string> kept = RollupSnapshot(store_->Db());
  store_->Db().Run([](Tx& tx) { RebuildRollups(tx); });
  EXPECT_EQ(kept, RollupSnapshot(store_->Db()));
}

// Two servers committing one player's first record (and first win) of a level at the same moment:
// both statements start before either commits, so neither sees the other's record, and only the
// write itself can tell which one was first. A third transaction holds a roll-up row both need
// until each of them has started and waits, so the overlap needs no timing.
TEST_P(StoreTest, FirstRecordsOfALevelWrittenAtOnceByTwoServersCountThePlayerOnce) {
  if (GetParam() != "postgres") GTEST_SKIP() << "one writer at a time: SQLite's writes never overlap";
  int64_t a = Register("race-a");
  store_->AssignAbGroup(a, 1, 1);
  Store one(OpenDatabase(temp_->Options())), two(OpenDatabase(temp_->Options()));
  Answers answers;
  int64_t day = kNow / 86'400'000;
  struct Release {};
  int64_t waiting = 0;
  try {
    store_->Db().Run([&](Tx& tx) {
      tx.Exec("INSERT INTO funnel_days (game_id, day, platform, client_version, step_name, shard, players, "
              "finishers, attempts, wins) VALUES (5, $1, 2, 1.0, 'L010', $2, 0, 0, 0, 0)",
              {day, a % 16});
      for (Store* s : {&one, &two}) {
        s->AddProgressLater(5, a, {{"L010", 1, 30, 1}}, std::nullopt, kNow,
                            [&](std::exception_ptr e, bool added) { answers.Add(e, added); });
      }
      // Both wait, on this transaction or on each other, once each has taken its snapshot.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (waiting < 2 && std::chrono::steady_clock::now() < deadline) {
        waiting = tx.Query("WITH RECURSIVE w(pid) AS (SELECT pid FROM pg_locks WHERE NOT granted AND "
                           "pg_backend_pid() = ANY(pg_blocking_pids(pid)) UNION SELECT l.pid FROM pg_locks l "
                           "JOIN w ON w.pid = ANY(pg_blocking_pids(l.pid)) WHERE NOT l.granted) "
                           "SELECT count(*) FROM w")[0][0]
                      .Int();
      }
      throw Release{};  // rolls the held row back: the two go on
    });
  } catch (const Release&) {
  }
  EXPECT_EQ(waiting, 2);
  auto errors = answers.WaitFor(2);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), nullptr), 2);
  EXPECT_EQ(answers.Added(), 2);
  auto counts = [&] {
    std::vector<int64_t> out;
    store_->Db().Run([&](Tx& tx) {
      for (const char* q : {"SELECT SUM(players), SUM(finishers), SUM(attempts), SUM(wins) FROM funnel_days "
                            "WHERE step_name = 'L010'",
                            "SELECT SUM(players), SUM(reached), 0, 0 FROM ab_groups"}) {
        Rows rows = tx.Query(q);
        for (const Field& f : rows.at(0)) out.push_back(f.Int());
      }
    });
    return out;
  };
  EXPECT_EQ(counts(), (std::vector<int64_t>{1, 1, 2, 2, 1, 1, 0, 0}));
  store_->Db().Run([](Tx& tx) { RebuildRollups(tx); });
  EXPECT_EQ(counts(), (std::vector<int64_t>{1, 1, 2, 2, 1, 1, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::ValuesIn(testing::kBackends));

TEST(SqliteStoreTest, LockedStoreIsReportedAsUnavailable) {
  testing::TempStore temp("sqlite");
  Store store(OpenDatabase(temp.Options()));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(temp.Options().sqlitePath.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_THROW(store.GetGame(1), StoreUnavailable);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_FALSE(store.GetGame(1));
}

// Reports handed over while another process holds the store's lock are each answered as
// retryable (the one the writer tries as unavailable; those still queued at their deadline as
// overloaded, without running), and the store takes reports again once the lock is gone.
TEST(SqliteStoreTest, ProgressHandedOverToALockedStoreIsAnsweredAsRetryable) {
  testing::TempStore temp("sqlite");
  DatabaseOptions options = temp.Options();
  options.busyTimeoutMs = 200;
  options.acquireTimeoutMs = 50;
  Store store(OpenDatabase(options));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(options.sqlitePath.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  Answers answers;
  for (int i = 0; i < 3; ++i) {
    store.AddProgressLater(5, 1, {{"L1", 1, 10, 0}}, std::nullopt, kNow,
                           [&](std::exception_ptr e, bool added) { answers.Add(e, added); });
  }
  auto errors = answers.WaitFor(3);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  for (auto& e : errors) {
    ASSERT_TRUE(e);
    EXPECT_THROW(std::rethrow_exception(e), StoreUnavailable);
  }
  EXPECT_EQ(answers.Added(), 0);
  store.AddProgressLater(5, 1, {{"L1", 1, 10, 0}}, std::nullopt, kNow,
                         [&](std::exception_ptr e, bool added) { answers.Add(e, added); });
  errors = answers.WaitFor(4);
  EXPECT_FALSE(errors.back());
  EXPECT_EQ(answers.Added(), 1);
}

// A batch of reports handed over runs first without a savepoint per report: when one of them is
// refused, nothing of that attempt may stay behind. The others are stored once, keys included,
// and only the refused one fails. The writer is held at the store's lock while the reports
// queue, so they meet in one batch.
TEST(SqliteStoreTest, AReportRefusedInItsBatchFailsAloneAndTheOthersCountOnce) {
  testing::TempStore temp("sqlite");
  Store store(OpenDatabase(temp.Options()));
  DeviceInfo d;
  int64_t player = store.RegisterDevice(5, "refused-batch", d, kNow).playerId;
  store.Db().Run([](Tx& tx) {
    tx.Exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON progress WHEN NEW.step_name = 'Lbad' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(temp.Options().sqlitePath.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  Answers answers;
  constexpr int kReports = 20, kBad = 7;
  for (int i = 0; i < kReports; ++i) {
    std::vector<ProgressRecord> records{{i == kBad ? "Lbad" : "L001", 1, 10, 0}, {"L002", 1, 5, 1}};
    store.AddProgressLater(5, player, std::move(records), "key-" + std::to_string(i), kNow,
                           [&](std::exception_ptr e, bool added) { answers.Add(e, added); });
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  auto errors = answers.WaitFor(kReports);
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(), [](const auto& e) { return e != nullptr; }), 1);
  EXPECT_EQ(answers.Added(), kReports - 1);
  store.Db().Run([&](Tx& tx) {
    EXPECT_EQ(tx.Query("SELECT SUM(attempts) FROM progress WHERE step_name = 'L001'")[0][0].Int(), kReports - 1);
    EXPECT_EQ(tx.Query("SELECT SUM(attempts) FROM progress WHERE step_name = 'L002'")[0][0].Int(), kReports - 1);
    EXPECT_EQ(tx.Query("SELECT COUNT(*) FROM progress_keys")[0][0].Int(), kReports - 1);
    EXPECT_EQ(tx.Query("SELECT COUNT(*) FROM progress_keys WHERE progress_key = 'key-7'")[0][0].Int(), 0);
  });
}

TEST(DayTextTest, CivilDates) {
  EXPECT_EQ(DayText(0), "1970-01-01");
  EXPECT_EQ(DayText(19675), "2023-11-14");
  EXPECT_EQ(DayText(11016), "2000-02-29");
}

}  // namespace
}  // namespace hqserver
