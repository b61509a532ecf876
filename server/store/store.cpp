/*
 * Keeps a game backend's players, progress, sessions, ad revenue, payments and device reports in a
 * SQL database and reads figures back from it. Work runs in transactions through db_, and lambdas
 * hand results back through captured variables. Several writes first insert a row that can exist
 * only once, and the roll-up tables change only if that insert took effect, so a repeated report
 * does not count twice. Roll-up counters are split over shards made from the server's slot and the
 * player id, so a total is the sum over shards. Progress goes through a queue instead, with one
 * routine for a lone report and one statement for a batch, and both must count alike.
 */
#include "server/store/store.h"

#include "server/core/form.h"

#include <algorithm>
#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <map>

namespace hqserver {
namespace {

// The mask clears the top bit, so an id is a positive 63-bit number, and zero is drawn again.
// Nothing here checks that the id is free; RegisterDevice handles a collision.
int64_t NewPlayerId() {
  for (;;) {
    auto id = static_cast<int64_t>(RandomU64() & static_cast<uint64_t>(INT64_MAX));
    if (id != 0) return id;
  }
}

// Columns are read by position, so a query whose rows come here must select id, name, salt, hash,
// game settings, remote settings and A/B tests in exactly this order. GetGame and ListGames both
// do, and a column added to one must be added to the other.
GameRow ToGame(const Row& r) {
  GameRow g;
  g.id = r[0].Int();
  g.name = r[1].Text();
  g.secret.salt = r[2].Text();
  g.secret.hash = r[3].Text();
  g.gameSettings = r[4].Text();
  g.remoteSettings = r[5].Text();
  g.abTests = r[6].Text();
  return g;
}

// Unix milliseconds divided by this give the day number stored in the day columns, counted in UTC.
// The batch statement in ProgressWrite and DayOfRecord spell the same number out, so they have to
// agree with it.
constexpr int64_t kDayMs = 86400000;
// How many rows one server slot spreads a counter over, so that writers for different players
// seldom wait on the same row. The batch statement writes it as a literal 16; if the two differ,
// the single and the batched path file one player under different shards.
constexpr int64_t kRollupShards = 16;
// The A/B read-out compares its groups on how many of their players reached this level.
constexpr int64_t kAbReachLevel = 10;

// One ad format's revenue of a day (impressions of the session records, or an older client's
// daily estimate), for the revenue read-out.
void AddRevenue(Tx& tx, int64_t gameId, int64_t shard, int64_t day, const std::string& format, double revenue) {
  // The amount is added to whatever the shard's row already holds, with no check for repeats.
  // Callers therefore have to reach this once per accepted report.
  tx.Exec("INSERT INTO revenue_days (game_id, day, format, shard, revenue) VALUES ($1, $2, $3, $4, $5) "
          "ON CONFLICT (game_id, day, format, shard) DO UPDATE SET revenue = revenue_days.revenue + excluded.revenue",
          {gameId, day, format, shard, revenue});
}

// A player's seconds per attempt at a step, in tenths: the funnel's medians are kept as counts of
// players per tenth, which is the precision the dashboard shows.
int64_t SpeedTenths(int64_t seconds, int64_t attempts) {
  // Attempts must not be zero; the callers test for that first. 50 seconds over 3 attempts give
  // 166.67, stored as 167, or 16.7 seconds. Halves round away from zero, as PostgreSQL's numeric
  // round() does in the batch statement: a player is taken out of a tenth by computing it again,
  // so both paths must arrive at the same number.
  return static_cast<int64_t>(std::llround(10.0 * static_cast<double>(seconds) / static_cast<double>(attempts)));
}

// Takes its own copy because it sorts. An even count averages the middle two, so 2, 4, 7, 9 give
// 5.5, and an empty list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The record key is "<player id>_<unix seconds>"; its time places the session on its day even
// when the record arrives days later.
int64_t DayOfRecord(const std::string& key, int64_t nowMs) {
  // The last underscore is the one that counts, so a player id part that held underscores itself
  // would still leave the time readable.
  size_t us = key.rfind('_');
  if (us != std::string::npos) {
    std::string tail = key.substr(us + 1);
    char* end = nullptr;
    long long secs = std::strtoll(tail.c_str(), &end, 10);
    // The whole tail has to parse as a positive number, and it may lie at most one day ahead of
    // the server's clock, which leaves room for a device clock running fast. "42_1700000000" gives
    // day 19675. A number too large for strtoll comes back as the largest value and fails the
    // upper bound.
    if (!tail.empty() && end && *end == '\0' && secs > 0 && secs <= nowMs / 1000 + 86400) return secs / 86400;
  }
  // A key without a usable time falls back to the day the record arrived, so it is still counted
  // somewhere.
  return nowMs / 86400000;
}

}  // namespace

// Gives the date as year-month-day with zero padding, so text order matches date order for years
// 0000 to 9999. Day 19675 becomes 2023-11-14.
std::string DayText(int64_t z) {
  // Days since 1970-01-01 to a civil date (proleptic Gregorian).
  z += 719468;
  // The shift above moves the origin to 1 March of year 0, and an era is a 400-year cycle of
  // 146097 days. C++ division truncates towards zero, so a negative day is lowered first to make
  // the quotient round down. Day 19675 becomes 739143, which is era 5 with 8658 days left over.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365, which keeps the year within 0 to 399. For 8658
  // that is (8658 - 5) / 365 = 23, hence year 2023 in era 5.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  // The day of a year that starts on 1 March. The leap day then falls at the very end, so it does
  // not shift any month before it.
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // From March on, the month lengths repeat in groups of five that add up to 153 days, which lets
  // integer arithmetic find the month without a table. Day 258 gives month index 8, counted from
  // March, so November, and the next line gives day 14.
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the year that began in March, so in the civil calendar they belong
  // to the next one.
  if (m <= 2) ++y;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04" PRId64 "-%02" PRId64 "-%02" PRId64, y, m, d);
  return buf;
}

// Gives this server its own block of 16 shards: slot 0 writes 0 to 15, slot 2 writes 32 to 47.
// Servers with different slots therefore update different counter rows. A slot out of range is
// clamped to the nearest end, so it shares that slot's block.
void Store::SetRollupSlot(int slot) { shardBase_ = kRollupShards * std::clamp(slot, 0, kMaxRollupSlot); }

// With slot 1, player 37 lands on 16 + 37 % 16 = 21. Ids from NewPlayerId are positive, so the
// remainder never leaves the block. Shard(0) yields the bare base, which AddProgressLater relies
// on.
int64_t Store::Shard(int64_t playerId) const { return shardBase_ + playerId % kRollupShards; }

// Returns false when the id is taken, and the existing game then stays as it was. One parameter
// fills both the created and the updated time.
bool Store::CreateGame(const GameRow& g, int64_t nowMs) {
  int64_t n = 0;
  db_->Run([&](Tx& tx) {
    n = tx.Exec(
        "INSERT INTO games (id, name, secret_salt, secret_hash, game_settings, remote_settings, ab_tests, "
        "created_ms, updated_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $8) ON CONFLICT (id) DO NOTHING",
        {g.id, g.name, g.secret.salt, g.secret.hash, g.gameSettings, g.remoteSettings, g.abTests, nowMs});
  });
  return n == 1;
}

// Salt and hash change in one statement, since a hash is of no use with another salt. False means
// there is no game with this id.
bool Store::SetSecret(int64_t gameId, const SecretHash& s, int64_t nowMs) {
  int64_t n = 0;
  db_->Run([&](Tx& tx) {
    n = tx.Exec("UPDATE games SET secret_salt = $2, secret_hash = $3, updated_ms = $4 WHERE id = $1",
                {gameId, s.salt, s.hash, nowMs});
  });
  return n == 1;
}

// The text replaces the stored settings whole; nothing is merged or parsed here. As with the two
// setters below, the result tells whether the game exists, not whether the text differed from the
// old one.
bool Store::SetGameSettings(int64_t gameId, const std::string& json, int64_t nowMs) {
  int64_t n = 0;
  db_->Run([&](Tx& tx) {
    n = tx.Exec("UPDATE games SET game_settings = $2, updated_ms = $3 WHERE id = $1", {gameId, json, nowMs});
  });
  return n == 1;
}

bool Store::SetRemoteSettings(int64_t gameId, const std::string& json, int64_t nowMs) {
  int64_t n = 0;
  db_->Run([&](Tx& tx) {
    n = tx.Exec("UPDATE games SET remote_settings = $2, updated_ms = $3 WHERE id = $1", {gameId, json, nowMs});
  });
  return n == 1;
}

bool Store::SetAbTests(int64_t gameId, const std::string& json, int64_t nowMs) {
  int64_t n = 0;
  db_->Run([&](Tx& tx) {
    n = tx.Exec("UPDATE games SET ab_tests = $2, updated_ms = $3 WHERE id = $1", {gameId, json, nowMs});
  });
  return n == 1;
}

// An unknown id leaves the result empty rather than raising an error.
std::optional<GameRow> Store::GetGame(int64_t gameId) {
  std::optional<GameRow> out;
  db_->Run([&](Tx& tx) {
    Rows r = tx.Query(
        "SELECT id, name, secret_salt, secret_hash, game_settings, remote_settings, ab_tests FROM games "
        "WHERE id = $1",
        {gameId});
    if (!r.empty()) out = ToGame(r[0]);
  });
  return out;
}

std::vector<GameRow> Store::ListGames() {
  std::vector<GameRow> out;
  db_->Run([&](Tx& tx) {
    for (const Row& r : tx.Query("SELECT id, name, secret_salt, secret_hash, game_settings, remote_settings, "
                                 "ab_tests FROM games ORDER BY id")) {
      out.push_back(ToGame(r));
    }
  });
  return out;
}

// One upsert serves both new and returning devices. A new device gets the freshly drawn id; for a
// known one that id is dropped, the device details are refreshed, and RETURNING yields the id
// stored long ago. created_ms is missing from the update list on purpose of the cohorts: the
// install day is computed from it and must not move. A request without an advertiser id keeps the
// stored one, thanks to COALESCE.
Registration Store::RegisterDevice(int64_t gameId, const std::string& deviceId, const DeviceInfo& d,
                                   int64_t nowMs) {
  Registration reg;
  // At most three draws: attempts 0 and 1 may fail and go round again, while a failure on attempt
  // 2 reaches the caller.
  for (int attempt = 0;; ++attempt) {
    try {
      db_->Run([&](Tx& tx) {
        Rows r = tx.Query(
            "INSERT INTO players (id, game_id, device_id, platform, environment, user_age, lang, device_model, "
            "device_os, client_version, advertiser_id, created_ms, last_seen_ms) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $12) "
            "ON CONFLICT (game_id, device_id) DO UPDATE SET platform = excluded.platform, "
            "environment = excluded.environment, user_age = excluded.user_age, lang = excluded.lang, "
            "device_model = excluded.device_model, device_os = excluded.device_os, "
            "client_version = excluded.client_version, "
            "advertiser_id = COALESCE(excluded.advertiser_id, players.advertiser_id), "
            "last_seen_ms = excluded.last_seen_ms "
            "RETURNING id, ab_override_test, ab_override_group",
            {NewPlayerId(), gameId, deviceId, d.platform, d.environment, d.userAge, d.lang, d.model, d.os,
             d.clientVersion, d.advertiserId, nowMs});
        reg.playerId = r.at(0)[0].Int();
        reg.overrideTest = r[0][1].OptInt();
        reg.overrideGroup = r[0][2].OptInt();
      });
      return reg;
    } catch (const StoreUnavailable&) {
      // This handler stands before the general one so that an unreachable store is reported at
      // once; another id would not help.
      throw;
    } catch (const std::runtime_error&) {
      // A fresh id that happens to be taken violates the primary key; draw again.
      if (attempt >= 2) throw;
    }
  }
}

// An empty result means the player id is unknown. The flag is kept as an integer, and anything but
// zero reads as used.
std::optional<PlayerRef> Store::FindPlayer(int64_t playerId) {
  std::optional<PlayerRef> out;
  db_->Run([&](Tx& tx) {
    Rows r = tx.Query("SELECT game_id, device_id, token_used FROM players WHERE id = $1", {playerId});
    if (!r.empty()) out = PlayerRef{r[0][0].Int(), r[0][1].Text(), r[0][2].Int() != 0};
  });
  return out;
}

void Store::MarkTokenUsed(int64_t playerId) {
  // The extra condition on token_used makes a repeated call match no row, so a player who is
  // already marked costs no further write.
  db_->Run([&](Tx& tx) { tx.Exec("UPDATE players SET token_used = 1 WHERE id = $1 AND token_used = 0", {playerId}); });
}

// Offers a new random key, then reads back whichever key the table holds. The insert does nothing
// if a key exists, so servers on one database end up with the same key and it survives restarts.
// The insert has to come first, or an empty table would leave nothing to read.
std::string Store::PlayerTokenKey() {
  std::string key;
  db_->Run([&](Tx& tx) {
    tx.Exec("INSERT INTO server_keys (name, value) VALUES ('player-token', $1) ON CONFLICT (name) DO NOTHING",
            {RandomHex(32)});
    key = tx.Query("SELECT value FROM server_keys WHERE name = 'player-token'").at(0)[0].Text();
  });
  return key;
}

void Store::SetDashboardSignOut(int64_t ms) {
  db_->Run([&](Tx& tx) {
    Rows r = tx.Query("SELECT value FROM server_keys WHERE name = 'dashboard-sign-out'");
    // A stored value that does not parse as a number is treated like a missing one, so the new
    // time replaces it.
    auto before = r.empty() ? std::nullopt : ParseInt(r[0][0].Text());
    if (before && *before >= ms) return;  // it only moves forward, whichever server writes last
    tx.Exec("INSERT INTO server_keys (name, value) VALUES ('dashboard-sign-out', $1) "
            "ON CONFLICT (name) DO UPDATE SET value = excluded.value",
            {std::to_string(ms)});
  });
}

// Returns 0 when no sign-out time was ever stored or the stored text is not a number.
int64_t Store::DashboardSignOut() {
  int64_t out = 0;
  db_->Run([&](Tx& tx) {
    Rows r = tx.Query("SELECT value FROM server_keys WHERE name = 'dashboard-sign-out'");
    if (!r.empty()) out = ParseInt(r[0][0].Text()).value_or(0);
  });
  return out;
}

// The group passed in is only a proposal. The first assignment for a player and test is kept, and
// the return value is the stored group: if the player already has group 1, proposing 2 returns 1.
// Callers must use the result, not their own argument.
int64_t Store::AssignAbGroup(int64_t playerId, int64_t testId, int64_t group) {
  int64_t out = group;
  db_->Run([&](Tx& tx) {
    // Only the call that creates the assignment counts the player in ab_groups, so repeated calls
    // leave the group's size alone. The count selects from players, so an id without a player row
    // adds nothing to it.
    if (tx.Exec("INSERT INTO ab_assignments (player_id, test_id, group_id) VALUES ($1, $2, $3) "
                "ON CONFLICT (player_id, test_id) DO NOTHING",
                {playerId, testId, group}) == 1) {
      // A player who reached level 10 before the test began counts among its group's reach at once.
      tx.Exec("INSERT INTO ab_groups (game_id, test_id, group_id, shard, players, reached) "
              "SELECT game_id, $2, $3, $4, 1, CASE WHEN EXISTS (SELECT 1 FROM progress WHERE player_id = $1 AND "
              "step_name = $5) THEN 1 ELSE 0 END FROM players WHERE id = $1 "
              "ON CONFLICT (game_id, test_id, group_id, shard) DO UPDATE SET "
              "players = ab_groups.players + excluded.players, reached = ab_groups.reached + excluded.reached",
              {playerId, testId, group, Shard(playerId), LevelStepName(kAbReachLevel)});
    }
    // Read back in both cases, because when the insert did nothing the table may hold another
    // group than the one proposed.
    Rows r = tx.Query("SELECT group_id FROM ab_assignments WHERE player_id = $1 AND test_id = $2", {playerId, testId});
    if (!r.empty()) out = r[0][0].Int();
  });
  return out;
}

// Only looks the assignment up. Unlike AssignAbGroup, it creates none and changes no counter.
std::optional<int64_t> Store::FindAbGroup(int64_t playerId, int64_t testId) {
  std::optional<int64_t> out;
  db_->Run([&](Tx& tx) {
    Rows r = tx.Query("SELECT group_id FROM ab_assignments WHERE player_id = $1 AND test_id = $2", {playerId, testId});
    if (!r.empty()) out = r[0][0].Int();
  });
  return out;
}

// The override lives on the player's row, and RegisterDevice returns it the next time the device
// registers. Assignments and group counters stay untouched, so an override does not move the
// player between groups in the statistics.
void Store::SetAbOverride(int64_t playerId, int64_t testId, int64_t group) {
  db_->Run([&](Tx& tx) {
    tx.Exec("UPDATE players SET ab_override_test = $2, ab_override_group = $3 WHERE id = $1", {playerId, testId, group});
  });
}

// An unknown player matches no row, and the call then ends without telling the caller.
void Store::SetPushToken(int64_t playerId, const std::string& token) {
  db_->Run([&](Tx& tx) { tx.Exec("UPDATE players SET push_token = $2 WHERE id = $1", {playerId, token}); });
}

// Overwrites the stored id unconditionally, while RegisterDevice replaces it only when the request
// carries one.
void Store::SetAdvertiserId(int64_t playerId, const std::string& id) {
  db_->Run([&](Tx& tx) { tx.Exec("UPDATE players SET advertiser_id = $2 WHERE id = $1", {playerId, id}); });
}

namespace {

// What the roll-ups file a player's records under: the player's platform, client version and
// install day as they are when the record lands.
struct RollupPlayer {
  // Stays false when the player has no row. The other fields are then meaningless, and callers
  // must skip the roll-ups that are filed by them.
  bool known = false;
  // cohortDay is the install day as a day number since 1970, and shard is passed in by the caller
  // rather than read from the database.
  int64_t platform = 0, cohortDay = 0, shard = 0;
  double version = 0;
};

// The read belongs to the caller's transaction, so a batch can look the player up once and use the
// result for all its records.
RollupPlayer RollupPlayerOf(Tx& tx, int64_t playerId, int64_t shard) {
  RollupPlayer p;
  Rows rows = tx.Query("SELECT platform, client_version, created_ms FROM players WHERE id = $1", {playerId});
  if (rows.empty()) return p;
  p.known = true;
  p.platform = rows[0][0].Int();
  p.version = rows[0][1].Real();
  p.cohortDay = rows[0][2].Int() / kDayMs;
  p.shard = shard;
  return p;
}

// A player's first record of a day counts the player once among the day's active players.
void MarkActive(Tx& tx, int64_t gameId, int64_t playerId, int64_t day, const RollupPlayer& p) {
  // The insert into player_days decides whether anything is counted: it reports one row only for
  // the first record of that player and day. Both counters below depend on it, so it has to come
  // before them.
  if (tx.Exec("INSERT INTO player_days (player_id, day) VALUES ($1, $2) ON CONFLICT (player_id, day) DO NOTHING",
              {playerId, day}) != 1) {
    return;
  }
  tx.Exec("INSERT INTO activity_days (game_id, day, cohort_day, platform, client_version, shard, players) "
          "VALUES ($1, $2, $3, $4, $5, $6, 1) ON CONFLICT (game_id, day, cohort_day, platform, client_version, shard) "
          "DO UPDATE SET players = activity_days.players + 1",
          {gameId, day, p.cohortDay, p.platform, p.version, p.shard});
  // Adds one row per A/B test the player is assigned to, and none for a player without
  // assignments. The age is the number of days since install: a player of day 19670 who is active
  // on day 19675 counts at age 5.
  tx.Exec("INSERT INTO ab_days (game_id, test_id, group_id, cohort_day, age, platform, client_version, shard, players, "
          "revenue) SELECT $1, test_id, group_id, $3, $4, $5, $6, $7, 1, 0 FROM ab_assignments WHERE player_id = $2 "
          "ON CONFLICT (game_id, test_id, group_id, cohort_day, age, platform, client_version, shard) "
          "DO UPDATE SET players = ab_days.players + 1",
          {gameId, playerId, p.cohortDay, day - p.cohortDay, p.platform, p.version, p.shard});
}

// Ad revenue of a player's day, to the player's A/B groups.
void AddGroupRevenue(Tx& tx, int64_t gameId, int64_t playerId, int64_t day, const RollupPlayer& p, double revenue) {
  // Inserts with zero players, because MarkActive alone counts heads in ab_days. If the row
  // exists, only its revenue changes, so several sessions on one day add money without adding
  // players.
  tx.Exec("INSERT INTO ab_days (game_id, test_id, group_id, cohort_day, age, platform, client_version, shard, players, "
          "revenue) SELECT $1, test_id, group_id, $3, $4, $5, $6, $7, 0, $8 FROM ab_assignments WHERE player_id = $2 "
          "ON CONFLICT (game_id, test_id, group_id, cohort_day, age, platform, client_version, shard) "
          "DO UPDATE SET revenue = ab_days.revenue + excluded.revenue",
          {gameId, playerId, p.cohortDay, day - p.cohortDay, p.platform, p.version, p.shard, revenue});
}

// A session of a known player: the day's sessions, play time and revenue, the
// player among the day's active players, and the revenue to the player's groups.
void AddSession(Tx& tx, int64_t gameId, int64_t playerId, int64_t day, const RollupPlayer& p, int64_t seconds,
                double revenue) {
  // Nothing here recognises a repeat, so the caller must have established that the session is new.
  // The revenue is the session's total over all formats; the split by format is kept separately by
  // AddRevenue.
  tx.Exec("INSERT INTO session_days (game_id, day, platform, client_version, shard, sessions, seconds, revenue) "
          "VALUES ($1, $2, $3, $4, $5, 1, $6, $7) ON CONFLICT (game_id, day, platform, client_version, shard) "
          "DO UPDATE SET sessions = session_days.sessions + 1, seconds = session_days.seconds + excluded.seconds, "
          "revenue = session_days.revenue + excluded.revenue",
          {gameId, day, p.platform, p.version, p.shard, seconds, revenue});
  MarkActive(tx, gameId, playerId, day, p);
  // Skipping zero avoids a statement that would change no sum. The player has been counted by the
  // line above either way.
  if (revenue != 0) AddGroupRevenue(tx, gameId, playerId, day, p, revenue);
}

void AddSpeed(Tx& tx, int64_t gameId, const RollupPlayer& p, const std::string& step, int64_t seconds,
              int64_t attempts, int64_t players) {
  // The table is a histogram: each row tells how many players have a given pace at a step. Callers
  // pass 1 to put a player into a tenth and -1 to take the player out again, and attempts must be
  // above zero because SpeedTenths divides by it.
  tx.Exec("INSERT INTO funnel_speeds (game_id, platform, client_version, step_name, shard, tenths, players) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (game_id, platform, client_version, step_name, tenths, shard) "
          "DO UPDATE SET players = funnel_speeds.players + excluded.players",
          {gameId, p.platform, p.version, step, p.shard, SpeedTenths(seconds, attempts), players});
}

// Adds one batch of progress records in `tx`; false when its key was stored before. The funnel's
// roll-ups change in the same transaction, so they never count a record the store lost.
bool AddProgressIn(Tx& tx, int64_t gameId, int64_t playerId, const std::vector<ProgressRecord>& records,
                   const std::optional<std::string>& key, int64_t nowMs, int64_t shard) {
  // The key's row is the claim on the batch: a second transaction with the same key waits on
  // the first one's row and then inserts nothing.
  if (key && tx.Exec("INSERT INTO progress_keys (player_id, progress_key, received_ms) VALUES ($1, $2, $3) "
                     "ON CONFLICT (player_id, progress_key) DO NOTHING",
                     {playerId, *key, nowMs}) != 1) {
    // Leaves before any counter is touched, so a resent batch has no effect at all. A batch
    // without a key skips the claim and always counts.
    return false;
  }
  // Progress records are filed under the day they arrive, unlike session records, whose key
  // carries their own time.
  int64_t day = nowMs / kDayMs;
  // Whom the roll-ups file the player's records under, and whether the player was counted active
  // today, in one read: a statement is most of a write's cost on the writer, and once a day
  // counts a player the day's insert changes nothing.
  RollupPlayer who;
  bool activeToday = false;
  Rows player = tx.Query("SELECT platform, client_version, created_ms, CASE WHEN EXISTS (SELECT 1 FROM "
                         "player_days WHERE player_id = $1 AND day = $2) THEN 1 ELSE 0 END FROM players WHERE id = $1",
                         {playerId, day});
  // Without a player row the roll-ups are left out, but the records below are still stored.
  if (!player.empty()) {
    who.known = true;
    who.platform = player[0][0].Int();
    who.version = player[0][1].Real();
    who.cohortDay = player[0][2].Int() / kDayMs;
    who.shard = shard;
    activeToday = player[0][3].Int() != 0;
  }
  for (const auto& r : records) {
    int64_t oldAttempts = 0, oldSeconds = 0;
    if (who.known) {
      // Has to run before the upsert further down, or the old totals would already include this
      // record. Wins and other results are separate rows, so the sum covers both: 3 attempts in 60
      // seconds plus a win of 1 attempt in 30 seconds make 4 attempts in 90 seconds.
      for (const Row& row : tx.Query("SELECT attempts, seconds FROM progress WHERE player_id = $1 AND step_name = $2",
                                     {playerId, r.stepName})) {
        oldAttempts += row[0].Int();
        oldSeconds += row[1].Int();
      }
    }
    bool win = r.status == 1;
    // Whether this is the player's first record (first win) of the step is decided by the insert
    // of its mark, which waits for any other writer of the same mark: a read could miss a record
    // another transaction has written but not committed yet, and both would count it.
    const char* mark = "INSERT INTO player_steps (player_id, step_name, mark) VALUES ($1, $2, $3) "
                       "ON CONFLICT (player_id, step_name, mark) DO NOTHING";
    // Mark 0 stands for any record of the step and mark 1 for a win. The two are separate rows, so
    // a player can be counted on arrival now and as a finisher much later.
    bool firstRecord = tx.Exec(mark, {playerId, r.stepName, int64_t{0}}) == 1;
    // The second insert runs only for a win; otherwise a lost attempt would use up the mark and
    // the real first win would go uncounted.
    bool firstWin = win && tx.Exec(mark, {playerId, r.stepName, int64_t{1}}) == 1;
    tx.Exec("INSERT INTO progress (player_id, step_name, status, game_id, attempts, seconds) "
            "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (player_id, step_name, status) DO UPDATE SET "
            "attempts = progress.attempts + excluded.attempts, seconds = progress.seconds + excluded.seconds",
            {playerId, r.stepName, static_cast<int64_t>(r.status), gameId, r.stepCount, r.stepDuration});
    // Everything from here on needs the player's platform, version and install day. The progress
    // row and the marks above are kept regardless.
    if (!who.known) continue;
    // Any first record of the step counts as reaching the level, won or not. The insert adds zero
    // players since AssignAbGroup has counted them. That method also covers the opposite order,
    // where the level was reached before the assignment.
    if (firstRecord && r.stepName == LevelStepName(kAbReachLevel)) {
      tx.Exec("INSERT INTO ab_groups (game_id, test_id, group_id, shard, players, reached) "
              "SELECT $1, test_id, group_id, $3, 0, 1 FROM ab_assignments WHERE player_id = $2 "
              "ON CONFLICT (game_id, test_id, group_id, shard) DO UPDATE SET reached = ab_groups.reached + 1",
              {gameId, playerId, who.shard});
    }
    // players and finishers grow by one at most once per player and step, while attempts and wins
    // grow with every record. wins holds the attempts of winning records, not the number of
    // victories: a first win that took 3 attempts adds 3 to attempts, 3 to wins and 1 to
    // finishers.
    tx.Exec("INSERT INTO funnel_days (game_id, day, platform, client_version, step_name, shard, players, finishers, "
            "attempts, wins) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
            "ON CONFLICT (game_id, day, platform, client_version, step_name, shard) DO UPDATE SET "
            "players = funnel_days.players + excluded.players, finishers = funnel_days.finishers + excluded.finishers, "
            "attempts = funnel_days.attempts + excluded.attempts, wins = funnel_days.wins + excluded.wins",
            {gameId, day, who.platform, who.version, r.stepName, who.shard, static_cast<int64_t>(firstRecord),
             static_cast<int64_t>(firstWin), r.stepCount, win ? r.stepCount : int64_t{0}});
    // The player's pace moves from one tenth of a second to another; most reports leave it where
    // it was, and then its row (counted there by an earlier report) stays as it is.
    int64_t newAttempts = oldAttempts + r.stepCount, newSeconds = oldSeconds + r.stepDuration;
    // Compares the rounded tenths, not the exact pace. 60 seconds over 3 attempts is tenth 200;
    // one more attempt of 30 seconds makes 90 over 4, tenth 225, so the player moves. The tests
    // for zero also keep SpeedTenths from dividing by it.
    bool samePace = oldAttempts > 0 && newAttempts > 0 &&
                    SpeedTenths(oldSeconds, oldAttempts) == SpeedTenths(newSeconds, newAttempts);
    if (!samePace) {
      // The old row is reduced before the new one grows, so a player appears in one tenth per
      // step. On the first report there is no old row to leave, and while the attempts are still
      // zero there is no pace to enter.
      if (oldAttempts > 0) AddSpeed(tx, gameId, who, r.stepName, oldSeconds, oldAttempts, -1);
      if (newAttempts > 0) AddSpeed(tx, gameId, who, r.stepName, newSeconds, newAttempts, 1);
    }
  }
  // Done once after the loop, since a player is active once a day however many records came. The
  // read at the top spares the insert on later reports of the day, and MarkActive still decides if
  // another writer got there first.
  if (who.known && !activeToday) MarkActive(tx, gameId, playerId, day, who);
  return true;
}

}  // namespace

// Blocks until the queued write has been answered, then returns its result or throws its error.
// The calling thread must not be the one that runs the callback, or it would wait for itself.
bool Store::AddProgress(int64_t gameId, int64_t playerId, const std::vector<ProgressRecord>& records,
                        const std::optional<std::string>& key, int64_t nowMs) {
  // The same path as a report handed over, waited for: a batch then locks all its reports'
  // rows in one order, whichever way each came.
  struct Outcome {
    std::mutex mutex;
    std::condition_variable cv;
    bool answered = false, added = false;
    // Null means the write succeeded; otherwise it carries the exception across to the waiting
    // thread.
    std::exception_ptr error;
  };
  auto outcome = std::make_shared<Outcome>();  // shared: the store's thread may still hold it
  AddProgressLater(gameId, playerId, records, key, nowMs, [outcome](std::exception_ptr error, bool added) {
    std::lock_guard lock(outcome->mutex);
    // All three fields are set under the mutex, with answered guarding the other two, so the
    // waiter never sees half an answer.
    outcome->error = error;
    outcome->added = added;
    outcome->answered = true;
    outcome->cv.notify_one();
  });
  std::unique_lock lock(outcome->mutex);
  // The predicate covers both an answer that came before the wait began and a wake-up without any
  // answer.
  outcome->cv.wait(lock, [&] { return outcome->answered; });
  // The error goes first, because added says nothing about a write that failed.
  if (outcome->error) std::rethrow_exception(outcome->error);
  return outcome->added;
}

namespace {

// One progress report on its way through the queue, input and answer together. It owns its records
// and key, since the caller's own may be gone by the time the write runs.
struct ProgressItem {
  int64_t gameId = 0, playerId = 0;
  std::vector<ProgressRecord> records;
  std::optional<std::string> key;
  int64_t nowMs = 0;
  int64_t shardBase = 0;  // of the store that writes it, the same for every report of a batch
  // Set by whichever path performs the write, then read when the answer is delivered. False
  // without an error means the key had been stored before.
  bool added = false;
};

// PostgreSQL array literals, for unnest().
std::string IntArray(const std::vector<int64_t>& values) {
  // 3, -1 and 20 become {3,-1,20}. No values give {}, which unnest() turns into no rows.
  std::string out = "{";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
  return out + "}";
}

// Elements are quoted without exception, so commas, braces, empty strings and the word NULL stay
// plain text. Quotes and backslashes inside get a backslash in front: a"b is written as "a\"b".
std::string TextArray(const std::vector<std::string_view>& values) {
  std::string out = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    out += i ? ",\"" : "\"";
    for (char c : values[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

// A batch's progress reports as one statement, whatever their number: their keys claimed, then
// the records of the reports that count (without a key, or the first to send a key not seen
// before) summed per row and upserted. Keys and rows are locked in their sorted order in every
// batch and on every server, so two batches never wait for each other in a circle.
class ProgressWrite final : public GroupedWrite {
 public:
  // Has to count just as AddProgressIn does, because a report may take either path; a change to a
  // counting rule belongs in both. The items must be ProgressItem objects, and at least one is
  // needed, as the shard base is taken from the first. The loop turns them into columns: one set
  // with an entry per report, one with an entry per record, tied together by the report's index.
  // Two reports with 2 and 1 records give report indexes 0, 1 and record indexes 0, 0, 1.
  void RunAll(Tx& tx, const std::vector<void*>& items) const override {
    std::vector<int64_t> reportIdx, reportPlayers, reportTimes;
    std::vector<std::string_view> reportKeys;  // "" for none: a key is never empty
    std::vector<int64_t> recIdx, recPlayers, recStatuses, recGames, recAttempts, recSeconds;
    std::vector<std::string_view> recSteps;
    for (size_t i = 0; i < items.size(); ++i) {
      auto* r = static_cast<ProgressItem*>(items[i]);
      reportIdx.push_back(static_cast<int64_t>(i));
      reportPlayers.push_back(r->playerId);
      // The views point into the items' own strings, so the items must stay alive and unchanged
      // until the query has been built. A report without a key becomes an empty string, which the
      // statement takes as "counts in any case".
      reportKeys.push_back(r->key ? std::string_view(*r->key) : std::string_view());
      reportTimes.push_back(r->nowMs);
      for (const ProgressRecord& rec : r->records) {
        recIdx.push_back(static_cast<int64_t>(i));
        recPlayers.push_back(r->playerId);
        recSteps.push_back(rec.stepName);
        recStatuses.push_back(rec.status);
        recGames.push_back(r->gameId);
        recAttempts.push_back(rec.stepCount);
        recSeconds.push_back(rec.stepDuration);
      }
    }
    // All parts of the statement see the tables as they were at its start, so "prior" still reads
    // the old totals although "written" changes them. Later parts therefore learn about new rows
    // through RETURNING, not by reading the table. Rows are summed before each upsert because
    // PostgreSQL refuses to update one row twice in a single ON CONFLICT statement. If reports 0
    // and 2 share a new key and report 1 has none, reports 0 and 1 count; report 2 is the repeat.
    Rows counted = tx.Query(
        "WITH report AS ("
        "  SELECT * FROM unnest($1::bigint[], $2::bigint[], $3::text[], $4::bigint[])"
        "    AS r(idx, player_id, progress_key, received_ms)"
        "), claimed AS ("
        "  INSERT INTO progress_keys (player_id, progress_key, received_ms)"
        "  SELECT player_id, progress_key, min(received_ms) FROM report WHERE progress_key <> ''"
        "  GROUP BY player_id, progress_key ORDER BY player_id, progress_key"
        "  ON CONFLICT (player_id, progress_key) DO NOTHING RETURNING player_id, progress_key"
        "), counted AS ("
        "  SELECT idx FROM report WHERE progress_key = ''"
        "  UNION ALL"
        "  SELECT min(r.idx) FROM report r JOIN claimed c USING (player_id, progress_key)"
        "  GROUP BY r.player_id, r.progress_key"
        "), summed AS ("
        "  SELECT x.player_id, x.step_name, x.status, min(x.game_id) AS game_id,"
        "    sum(x.attempts)::bigint AS attempts, sum(x.seconds)::bigint AS seconds"
        "  FROM unnest($5::bigint[], $6::bigint[], $7::text[], $8::bigint[], $9::bigint[], $10::bigint[],"
        "    $11::bigint[]) AS x(idx, player_id, step_name, status, game_id, attempts, seconds)"
        "  WHERE x.idx IN (SELECT idx FROM counted)"
        "  GROUP BY x.player_id, x.step_name, x.status"
        "), written AS ("
        "  INSERT INTO progress (player_id, step_name, status, game_id, attempts, seconds)"
        "  SELECT * FROM summed ORDER BY player_id, step_name, status"
        "  ON CONFLICT (player_id, step_name, status) DO UPDATE SET"
        "    attempts = progress.attempts + excluded.attempts, seconds = progress.seconds + excluded.seconds"
        // The roll-ups: what the batch adds to each player's step ("delta"); whether it is the
        // player's first record or first win of the step, decided by the insert of its mark
        // ("firsts": a concurrent writer of the same mark waits for this one and then inserts
        // nothing); and the pace the player had before, from this statement's snapshot ("prior").
        "), delta AS ("
        "  SELECT player_id, step_name, min(game_id) AS game_id, sum(attempts)::bigint AS attempts,"
        "    sum(seconds)::bigint AS seconds, sum(CASE WHEN status = 1 THEN attempts ELSE 0 END)::bigint AS wins,"
        "    bool_or(status = 1) AS finishes"
        "  FROM summed GROUP BY player_id, step_name"
        "), firsts AS ("
        "  INSERT INTO player_steps (player_id, step_name, mark)"
        "  SELECT player_id, step_name, 0 FROM delta UNION ALL SELECT player_id, step_name, 1 FROM delta WHERE finishes"
        "  ORDER BY 1, 2, 3"
        "  ON CONFLICT (player_id, step_name, mark) DO NOTHING RETURNING player_id, step_name, mark"
        "), prior AS ("
        "  SELECT p.player_id, p.step_name, sum(p.attempts)::bigint AS attempts, sum(p.seconds)::bigint AS seconds"
        "  FROM progress p JOIN delta d USING (player_id, step_name) GROUP BY p.player_id, p.step_name"
        "), change AS ("
        "  SELECT d.*, pl.platform, pl.client_version, pl.created_ms / 86400000 AS cohort_day, d.player_id % 16 + $13 AS shard,"
        "    t.day, coalesce(o.attempts, 0) AS old_attempts, coalesce(o.seconds, 0) AS old_seconds,"
        "    EXISTS (SELECT 1 FROM firsts f WHERE f.player_id = d.player_id AND f.step_name = d.step_name"
        "      AND f.mark = 0) AS is_new,"
        "    EXISTS (SELECT 1 FROM firsts f WHERE f.player_id = d.player_id AND f.step_name = d.step_name"
        "      AND f.mark = 1) AS first_win"
        "  FROM delta d JOIN players pl ON pl.id = d.player_id"
        "  JOIN (SELECT player_id, max(received_ms) / 86400000 AS day FROM report GROUP BY player_id) t"
        "    USING (player_id)"
        "  LEFT JOIN prior o USING (player_id, step_name)"
        "), funnel AS ("
        "  INSERT INTO funnel_days (game_id, day, platform, client_version, step_name, shard, players, finishers,"
        "    attempts, wins)"
        "  SELECT game_id, day, platform, client_version, step_name, shard,"
        "    sum(CASE WHEN is_new THEN 1 ELSE 0 END), sum(CASE WHEN first_win THEN 1 ELSE 0 END),"
        "    sum(attempts), sum(wins)"
        "  FROM change GROUP BY game_id, day, platform, client_version, step_name, shard"
        "  ORDER BY game_id, day, platform, client_version, step_name, shard"
        "  ON CONFLICT (game_id, day, platform, client_version, step_name, shard) DO UPDATE SET"
        "    players = funnel_days.players + excluded.players, finishers = funnel_days.finishers + excluded.finishers,"
        "    attempts = funnel_days.attempts + excluded.attempts, wins = funnel_days.wins + excluded.wins"
        "), speeds AS ("
        "  INSERT INTO funnel_speeds (game_id, platform, client_version, step_name, shard, tenths, players)"
        "  SELECT game_id, platform, client_version, step_name, shard, tenths, sum(n) FROM ("
        "    SELECT game_id, platform, client_version, step_name, shard,"
        "      round(10.0 * old_seconds / old_attempts)::bigint AS tenths, -1 AS n FROM change WHERE old_attempts > 0"
        "    UNION ALL"
        "    SELECT game_id, platform, client_version, step_name, shard,"
        "      round(10.0 * (old_seconds + seconds) / (old_attempts + attempts))::bigint, 1 FROM change"
        "    WHERE old_attempts + attempts > 0) v"
        "  GROUP BY game_id, platform, client_version, step_name, shard, tenths"
        "  ORDER BY game_id, platform, client_version, step_name, tenths, shard"
        "  ON CONFLICT (game_id, platform, client_version, step_name, tenths, shard) DO UPDATE SET"
        "    players = funnel_speeds.players + excluded.players"
        "), active AS ("
        "  INSERT INTO player_days (player_id, day)"
        "  SELECT DISTINCT player_id, day FROM change ORDER BY player_id, day"
        "  ON CONFLICT (player_id, day) DO NOTHING RETURNING player_id, day"
        "), actives AS ("
        "  INSERT INTO activity_days (game_id, day, cohort_day, platform, client_version, shard, players)"
        "  SELECT c.game_id, a.day, c.cohort_day, c.platform, c.client_version, c.shard, count(*)"
        "  FROM active a JOIN (SELECT DISTINCT player_id, game_id, cohort_day, platform, client_version, shard"
        "    FROM change) c USING (player_id)"
        "  GROUP BY c.game_id, a.day, c.cohort_day, c.platform, c.client_version, c.shard"
        "  ORDER BY c.game_id, a.day, c.cohort_day, c.platform, c.client_version, c.shard"
        "  ON CONFLICT (game_id, day, cohort_day, platform, client_version, shard) DO UPDATE SET"
        "    players = activity_days.players + excluded.players"
        "), groups AS ("
        "  INSERT INTO ab_days (game_id, test_id, group_id, cohort_day, age, platform, client_version, shard, players,"
        "    revenue)"
        "  SELECT c.game_id, g.test_id, g.group_id, c.cohort_day, a.day - c.cohort_day, c.platform, c.client_version,"
        "    c.shard, count(*), 0"
        "  FROM active a JOIN (SELECT DISTINCT player_id, game_id, cohort_day, platform, client_version, shard"
        "    FROM change) c USING (player_id) JOIN ab_assignments g ON g.player_id = a.player_id"
        "  GROUP BY c.game_id, g.test_id, g.group_id, c.cohort_day, a.day - c.cohort_day, c.platform,"
        "    c.client_version, c.shard"
        "  ORDER BY c.game_id, g.test_id, g.group_id, c.cohort_day, a.day - c.cohort_day, c.platform,"
        "    c.client_version, c.shard"
        "  ON CONFLICT (game_id, test_id, group_id, cohort_day, age, platform, client_version, shard) DO UPDATE SET"
        "    players = ab_days.players + excluded.players"
        "), reach AS ("
        "  INSERT INTO ab_groups (game_id, test_id, group_id, shard, players, reached)"
        "  SELECT c.game_id, g.test_id, g.group_id, c.shard, 0, count(*)"
        "  FROM change c JOIN ab_assignments g ON g.player_id = c.player_id WHERE c.is_new AND c.step_name = $12"
        "  GROUP BY c.game_id, g.test_id, g.group_id, c.shard ORDER BY c.game_id, g.test_id, g.group_id, c.shard"
        "  ON CONFLICT (game_id, test_id, group_id, shard) DO UPDATE SET reached = ab_groups.reached + excluded.reached"
        ") SELECT idx FROM counted",
        {IntArray(reportIdx), IntArray(reportPlayers), TextArray(reportKeys), IntArray(reportTimes), IntArray(recIdx),
         IntArray(recPlayers), TextArray(recSteps), IntArray(recStatuses), IntArray(recGames), IntArray(recAttempts),
         IntArray(recSeconds), LevelStepName(kAbReachLevel),
         static_cast<ProgressItem*>(items.at(0))->shardBase});
    // The answers are cleared first because the work may run again, and a report whose key was
    // already known does not appear among the returned rows.
    for (void* p : items) static_cast<ProgressItem*>(p)->added = false;
    for (const Row& row : counted) static_cast<ProgressItem*>(items.at(static_cast<size_t>(row[0].Int())))->added = true;
  }
};

// One object without state serves all batches. Its static lifetime keeps the pointer handed to the
// queue valid for writes still waiting.
const ProgressWrite kProgressWrite;

}  // namespace

// Queues the report and leaves the answer to done, which should look at the error first, since
// added is only meaningful without one. Records and key are taken by value and moved into the
// shared report, so the caller need not keep anything alive.
void Store::AddProgressLater(int64_t gameId, int64_t playerId, std::vector<ProgressRecord> records,
                             std::optional<std::string> key, int64_t nowMs,
                             std::function<void(std::exception_ptr error, bool added)> done) {
  // The work, alone or with others, and its answer share the report; the work may run more than once.
  auto report = std::make_shared<ProgressItem>();
  *report = {gameId, playerId, std::move(records), std::move(key), nowMs, Shard(0), false};
  // The store receives both forms of the work: a function that writes this report alone, and a
  // grouped write that takes it together with others. Both leave their answer in the same report,
  // so the callback need not know which one ran. The shard base comes from Shard(0), as 0 % 16
  // adds nothing.
  db_->SubmitGrouped(
      playerId,
      [report](Tx& tx) {
        // Computes the shard from the base saved in the report, with the same formula as the batch
        // statement. The function thus needs only the report and holds no pointer to the Store.
        report->added = AddProgressIn(tx, report->gameId, report->playerId, report->records, report->key,
                                      report->nowMs, report->shardBase + report->playerId % kRollupShards);
      },
      [report, done = std::move(done)](std::exception_ptr error) { done(error, report->added); },
      SharedWrite{&kProgressWrite, report});
}

// Once a key is deleted, a report resent with it counts as new. The cut-off must therefore lie
// further back than the longest time a client may go on resending. Keys received exactly at
// beforeMs are kept.
int64_t Store::PruneProgressKeys(int64_t beforeMs) {
  int64_t removed = 0;
  db_->Run([&](Tx& tx) { removed = tx.Exec("DELETE FROM progress_keys WHERE received_ms < $1", {beforeMs}); });
  return removed;
}

// These reports carry no key, so each call adds to the player's row of that day and raises its
// report count by one. The single row per player and day holds sums, not the separate sessions.
void Store::AddLegacySession(int64_t gameId, int64_t playerId, int64_t day, const LegacySession& s) {
  db_->Run([&](Tx& tx) {
    tx.Exec("INSERT INTO legacy_sessions (player_id, day, game_id, reports, duration, rewarded, interstitial, "
            "banner, est_banner, est_interstitial, est_rewarded) VALUES ($1, $2, $3, 1, $4, $5, $6, $7, $8, $9, $10) "
            "ON CONFLICT (player_id, day) DO UPDATE SET reports = legacy_sessions.reports + 1, "
            "duration = legacy_sessions.duration + excluded.duration, "
            "rewarded = legacy_sessions.rewarded + excluded.rewarded, "
            "interstitial = legacy_sessions.interstitial + excluded.interstitial, "
            "banner = legacy_sessions.banner + excluded.banner, "
            "est_banner = legacy_sessions.est_banner + excluded.est_banner, "
            "est_interstitial = legacy_sessions.est_interstitial + excluded.est_interstitial, "
            "est_rewarded = legacy_sessions.est_rewarded + excluded.est_rewarded",
            {playerId, day, gameId, s.duration, s.rewarded, s.interstitial, s.banner, s.estBanner,
             s.estInterstitial, s.estRewarded});
    // A format the estimates leave at zero is not one the game showed that day.
    if (s.estBanner != 0) AddRevenue(tx, gameId, Shard(playerId), day, "banner", static_cast<double>(s.estBanner));
    // Format revenue is booked before the player lookup because it needs only the game, the day
    // and the shard.
    if (s.estInterstitial != 0) {
      AddRevenue(tx, gameId, Shard(playerId), day, "interstitial", static_cast<double>(s.estInterstitial));
    }
    if (s.estRewarded != 0) AddRevenue(tx, gameId, Shard(playerId), day, "rewarded", static_cast<double>(s.estRewarded));
    RollupPlayer who = RollupPlayerOf(tx, playerId, Shard(playerId));
    // The return ends only the lambda, so the day's row and the format revenue written above
    // remain. What is left out are the roll-ups that need the player's platform, version and
    // install day.
    if (!who.known) return;
    auto revenue = static_cast<double>(s.estBanner + s.estInterstitial + s.estRewarded);
    // One legacy report counts as one session, with the three estimates together as its revenue.
    AddSession(tx, gameId, playerId, day, who, s.duration, revenue);
  });
}

// Returns how many records were new, which is less than the number sent when some had been stored
// before. The records share one transaction, so a failure part-way leaves none of them counted.
int Store::StoreSessionRecords(int64_t gameId, int64_t playerId, const std::vector<SessionRecord>& records,
                               int64_t nowMs) {
  int stored = 0;
  db_->Run([&](Tx& tx) {
    // Reset inside the lambda, so that running the transaction again does not add to the count of
    // an earlier try.
    stored = 0;
    RollupPlayer who = RollupPlayerOf(tx, playerId, Shard(playerId));
    for (const auto& r : records) {
      // The day comes from the key, so a record that arrives late is added to the day it was
      // played, in all the roll-ups below.
      int64_t day = DayOfRecord(r.key, nowMs);
      int64_t n = tx.Exec(
          "INSERT INTO session_records (game_id, record_key, player_id, duration, day, received_ms, confirmed) "
          "VALUES ($1, $2, $3, $4, $5, $6, 0) ON CONFLICT (game_id, record_key) DO NOTHING",
          {gameId, r.key, playerId, r.duration, day, nowMs});
      if (n != 1) continue;  // resent after a lost answer: counted the first time
      ++stored;
      // Numbers the impressions within their record from 0. The plain insert needs no conflict
      // clause: it is reached only when the record itself was new.
      int64_t seq = 0;
      double revenue = 0;
      for (const auto& m : r.impressions) {
        tx.Exec("INSERT INTO impressions (game_id, record_key, seq, ad_group, network, format, impressions, revenue) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
                {gameId, r.key, seq++, m.group, m.network, m.format, m.count, m.revenue});
        AddRevenue(tx, gameId, Shard(playerId), day, m.format, m.revenue);
        // The sum over formats goes to the session and the A/B groups, while the line above books
        // each format separately.
        revenue += m.revenue;
      }
      // For an unknown player the record, its impressions and the format revenue are kept, and
      // only the per-player roll-ups are skipped.
      if (!who.known) continue;
      AddSession(tx, gameId, playerId, day, who, r.duration, revenue);
    }
  });
  return stored;
}

// Returns how many records went from unconfirmed to confirmed. Unknown keys and keys confirmed
// earlier add nothing: for a, a, b with b already confirmed the result is 1. When a player is
// given, another player's records do not match and stay as they are.
int Store::ConfirmSessionKeys(int64_t gameId, std::optional<int64_t> playerId, const std::vector<std::string>& keys) {
  int confirmed = 0;
  db_->Run([&](Tx& tx) {
    confirmed = 0;
    for (const auto& k : keys) {
      // Exec returns the number of rows changed, here 0 or 1 because a key is unique within a
      // game.
      confirmed += static_cast<int>(
          playerId ? tx.Exec("UPDATE session_records SET confirmed = 1 "
                             "WHERE game_id = $1 AND record_key = $2 AND confirmed = 0 AND player_id = $3",
                             {gameId, k, *playerId})
                   : tx.Exec("UPDATE session_records SET confirmed = 1 "
                             "WHERE game_id = $1 AND record_key = $2 AND confirmed = 0",
                             {gameId, k}));
    }
  });
  return confirmed;
}

// Expects the hash as RecordPayment makes it, the SHA-256 of the receipt in hex; the receipt text
// itself would find nothing. An empty result means the receipt has not been recorded for this
// game.
std::optional<int64_t> Store::FindReceiptOwner(int64_t gameId, const std::string& receiptHash) {
  std::optional<int64_t> out;
  db_->Run([&](Tx& tx) {
    Rows r = tx.Query("SELECT player_id FROM payments WHERE game_id = $1 AND receipt_hash = $2", {gameId, receiptHash});
    if (!r.empty()) out = r[0][0].Int();
  });
  return out;
}

// A receipt counts once per game, whoever sends it. The outcome tells apart a newly stored
// payment, a repeat by the same player, and a receipt that already belongs to another player; in
// the last two cases the stored payment is not changed.
PaymentOutcome Store::RecordPayment(int64_t gameId, int64_t playerId, const Payment& p, bool verified,
                                    int64_t nowMs) {
  PaymentOutcome out;
  // The hash stands in for the receipt in the unique key, which keeps the key short however long
  // the receipt is.
  std::string hash = Sha256Hex(p.receipt);
  db_->Run([&](Tx& tx) {
    int64_t n = tx.Exec(
        "INSERT INTO payments (game_id, receipt_hash, player_id, receipt, is_subscription, user_initiated, price, "
        "currency, verified, created_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
        "ON CONFLICT (game_id, receipt_hash) DO NOTHING",
        {gameId, hash, playerId, p.receipt, static_cast<int64_t>(p.isSubscription),
         static_cast<int64_t>(p.userInitiated), p.price, p.currency, static_cast<int64_t>(verified), nowMs});
    if (n == 1) {
      out.kind = PaymentOutcome::Kind::Stored;
      out.verified = verified;
      return;
    }
    // Reached only when the insert met an existing row, so a row is expected here and at(0) throws
    // if there is none.
    Rows r = tx.Query("SELECT player_id, verified FROM payments WHERE game_id = $1 AND receipt_hash = $2",
                      {gameId, hash});
    out.kind = r.at(0)[0].Int() == playerId ? PaymentOutcome::Kind::Duplicate : PaymentOutcome::Kind::OtherPlayer;
    // For a repeat this is the flag stored with the first submission, not the argument of this
    // call.
    out.verified = r[0][1].Int() != 0;
  });
  return out;
}

// Keeps one row per player, and a later call replaces all the attribution fields, including those
// it leaves empty. The game id is written only when the row is created.
void Store::SetAttribution(int64_t gameId, int64_t playerId, const std::string& conversionData, const Attribution& a,
                           int64_t nowMs) {
  db_->Run([&](Tx& tx) {
    tx.Exec("INSERT INTO attributions (player_id, game_id, conversion_data, organic, ref_source, ref_campaign, "
            "ref_ad_group, ref_creative, updated_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
            "ON CONFLICT (player_id) DO UPDATE SET conversion_data = excluded.conversion_data, "
            "organic = excluded.organic, ref_source = excluded.ref_source, ref_campaign = excluded.ref_campaign, "
            "ref_ad_group = excluded.ref_ad_group, ref_creative = excluded.ref_creative, "
            "updated_ms = excluded.updated_ms",
            {playerId, gameId, conversionData, static_cast<int64_t>(a.organic), a.refSource, a.refCampaign,
             a.refAdGroup, a.refCreative, nowMs});
  });
}

// Stores the report itself and updates the per-device sums in one transaction, so the two cannot
// drift apart.
void Store::AddPerformance(int64_t gameId, int64_t playerId, const std::string& model, const std::string& os,
                           int64_t quality, int64_t initialFps, int64_t finalFps, int64_t nowMs) {
  db_->Run([&](Tx& tx) {
    tx.Exec("INSERT INTO performance_reports (game_id, device_model, device_os, player_id, quality, initial_fps, "
            "final_fps, received_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
            {gameId, model, os, playerId, quality, initialFps, finalFps, nowMs});
    // Gives 1 the first time a player reports from this model and system, and 0 afterwards. Adding
    // that number below counts distinct players without searching the reports.
    int64_t newPlayer = tx.Exec("INSERT INTO device_players (game_id, device_model, device_os, player_id) "
                                "VALUES ($1, $2, $3, $4) ON CONFLICT (game_id, device_model, device_os, player_id) "
                                "DO NOTHING",
                                {gameId, model, os, playerId});
    // Quality and frame rates are kept as sums, so an average is the sum divided by reports, both
    // totalled over the shards. Qualities 2 and 4 are stored as 6 with 2 reports, which averages
    // 3.
    tx.Exec("INSERT INTO device_stats (game_id, device_model, device_os, shard, reports, quality, initial_fps, "
            "final_fps, players) VALUES ($1, $2, $3, $4, 1, $5, $6, $7, $8) "
            "ON CONFLICT (game_id, device_model, device_os, shard) DO UPDATE SET reports = device_stats.reports + 1, "
            "quality = device_stats.quality + excluded.quality, "
            "initial_fps = device_stats.initial_fps + excluded.initial_fps, "
            "final_fps = device_stats.final_fps + excluded.final_fps, players = device_stats.players + excluded.players",
            {gameId, model, os, Shard(playerId), quality, initialFps, finalFps, newPlayer});
  });
}

// Returns pairs of player id and quality, newest first. A player who reported several times
// appears several times, and the limit applies to reports, not players.
std::vector<std::pair<int64_t, int64_t>> Store::RecentQualities(int64_t gameId, const std::string& model,
                                                                const std::string& os, int limit) {
  std::vector<std::pair<int64_t, int64_t>> out;
  db_->Run([&](Tx& tx) {
    for (const Row& r : tx.Query("SELECT player_id, quality FROM performance_reports WHERE game_id = $1 AND "
                                 "device_model = $2 AND device_os = $3 ORDER BY received_ms DESC LIMIT $4",
                                 {gameId, model, os, static_cast<int64_t>(limit)})) {
      out.emplace_back(r[0].Int(), r[1].Int());
    }
  });
  return out;
}

// Computes the funnel from the progress rows themselves, not from the roll-ups, so the medians
// come from exact paces. Rows are gathered per level, then grouped per player to get one pace
// each.
std::vector<FunnelRow> Store::Funnel(int64_t gameId) {
  struct PlayerRecord {
    int64_t player, attempts, seconds;
  };
  struct Acc {
    std::string name;
    int64_t attempts = 0, wins = 0, finishers = 0;
    std::vector<PlayerRecord> records;  // sorted and merged per player below: far cheaper than a map
  };
  // The ordered map makes the result come out by ascending level, whatever order the rows arrive
  // in.
  std::map<int64_t, Acc> levels;
  db_->Run([&](Tx& tx) {
    tx.ForEachRow("SELECT step_name, status, player_id, attempts, seconds FROM progress WHERE game_id = $1", {gameId},
                  [&](const Row& r) {
      const std::string& name = r[0].Text();
      int64_t level;
      // GameStart becomes level 0 and L12 becomes level 12; names of any other form are left out.
      // The length limit allows at most ten digits, which std::stoll can always hold.
      if (name == "GameStart") {
        level = 0;
      } else if (name.size() > 1 && name[0] == 'L' &&
                 name.find_first_not_of("0123456789", 1) == std::string::npos && name.size() < 12) {
        level = std::stoll(name.substr(1));
      } else {
        return;
      }
      Acc& a = levels[level];
      // The comparison saves copying the same name again for each row of the level.
      if (a.name != name) a.name = name;
      a.attempts += r[3].Int();
      // As in the roll-ups, wins adds up the attempts of winning rows, while finishers counts the
      // players who have one.
      if (r[1].Int() == 1) {
        a.wins += r[3].Int();
        ++a.finishers;  // one finished record per player and level (the key)
      }
      a.records.push_back(PlayerRecord{r[2].Int(), r[3].Int(), r[4].Int()});
    });
  });
  std::vector<FunnelRow> out;
  for (auto& [level, a] : levels) {
    // Sorting puts a player's rows next to each other, which the loop below needs to find them as
    // one run.
    std::sort(a.records.begin(), a.records.end(),
              [](const PlayerRecord& x, const PlayerRecord& y) { return x.player < y.player; });
    std::vector<double> perAttempt;
    int64_t players = 0;
    for (size_t i = 0; i < a.records.size();) {
      int64_t attempts = 0, seconds = 0;
      size_t j = i;
      // Joins a player's rows for the level into one pace. 2 attempts in 40 seconds and a win of 1
      // attempt in 20 seconds make 60 / 3 = 20 seconds per attempt, so the player enters the
      // median once, not twice.
      for (; j < a.records.size() && a.records[j].player == a.records[i].player; ++j) {
        attempts += a.records[j].attempts;
        seconds += a.records[j].seconds;
      }
      ++players;
      // A player with no attempts has no pace and stays out of the median, but is still counted
      // among the players.
      if (attempts > 0) perAttempt.push_back(static_cast<double>(seconds) / attempts);
      i = j;
    }
    out.push_back(FunnelRow{level, a.name, a.attempts, a.wins, Median(perAttempt), players, a.finishers});
  }
  return out;
}

// Merges two sources by day: session records, one row each, and the older clients' daily sums. A
// day found in both gets one combined row.
std::vector<SessionDay> Store::Sessions(int64_t gameId) {
  struct Acc {
    int64_t sessions = 0, seconds = 0;
    double revenue = 0;
  };
  std::map<int64_t, Acc> days;
  db_->Run([&](Tx& tx) {
    // Impressions are summed per record before the join. Joined directly, a 600-second session
    // with 3 impressions would appear three times and count as 1800 seconds. The left join keeps
    // sessions without any impression, with zero revenue.
    for (const Row& r : tx.Query(
             "SELECT s.day, COUNT(*), SUM(s.duration), SUM(COALESCE(i.revenue, 0)) FROM session_records s "
             "LEFT JOIN (SELECT record_key, SUM(revenue) AS revenue FROM impressions WHERE game_id = $1 "
             "GROUP BY record_key) i ON i.record_key = s.record_key WHERE s.game_id = $1 GROUP BY s.day",
             {gameId})) {
      Acc& a = days[r[0].Int()];
      a.sessions += r[1].Int();
      a.seconds += r[2].Int();
      a.revenue += r[3].Real();
    }
    // A legacy row may stand for several sessions, so its report count is added rather than 1.
    for (const Row& r : tx.Query("SELECT day, SUM(reports), SUM(duration), "
                                 "SUM(est_banner + est_interstitial + est_rewarded) FROM legacy_sessions "
                                 "WHERE game_id = $1 GROUP BY day",
                                 {gameId})) {
      Acc& a = days[r[0].Int()];
      a.sessions += r[1].Int();
      a.seconds += r[2].Int();
      a.revenue += r[3].Real();
    }
  });
  std::vector<SessionDay> out;
  for (auto& [day, a] : days) {
    // The length is the average seconds per session over both sources, and the check avoids
    // dividing by zero. The map yields the days in ascending order.
    out.push_back(SessionDay{DayText(day), a.sessions,
                             a.sessions ? static_cast<double>(a.seconds) / a.sessions : 0.0, a.revenue});
  }
  return out;
}

std::vector<InstallSource> Store::Installs(int64_t gameId) {
  std::vector<InstallSource> out;
  db_->Run([&](Tx& tx) {
    // A player's attribution is stored under the player's own game, so the players without a
    // source are the game's players less those with one: two index-friendly counts, no join.
    int64_t players = tx.Query("SELECT COUNT(*) FROM players WHERE game_id = $1", {gameId}).at(0)[0].Int();
    int64_t attributed = 0;
    for (const Row& r : tx.Query("SELECT ref_source, COUNT(*) FROM attributions WHERE game_id = $1 "
                                 "AND ref_source IS NOT NULL GROUP BY ref_source",
                                 {gameId})) {
      // Counts rows labelled "Organic" as well, which the next step balances by raising players by
      // the same number. With 100 players, 10 labelled organic and 20 from elsewhere, players
      // becomes 110 and attributed 30, leaving 80 organic, which is 100 less the 20.
      attributed += r[1].Int();
      if (r[0].Text() == "Organic") {
        players += r[1].Int();  // counted with the players without a source below
        continue;
      }
      out.push_back(InstallSource{r[0].Text(), r[1].Int()});
    }
    // Adds a single organic entry that covers both the labelled players and those without a
    // source, and leaves it out when nobody remains.
    if (players > attributed) out.push_back(InstallSource{"Organic", players - attributed});
  });
  // Sorted here rather than in SQL so the order does not depend on the database's collation.
  std::sort(out.begin(), out.end(), [](const InstallSource& a, const InstallSource& b) {
    // Largest source first, with ties broken by name so that equal counts keep the same order from
    // call to call.
    return a.installs != b.installs ? a.installs > b.installs : a.source < b.source;
  });
  return out;
}

}  // namespace hqserver
