/*
 * Builds and upgrades the store's tables, and recounts its summary tables from the raw records. An
 * ordered list of SQL texts is the schema: a store's version is the number of texts it has run,
 * and Migrate runs the remaining ones in order through a single Run call. The texts that fill the
 * summary tables serve both the migrations that introduce those tables and RebuildRollups, so a
 * change to one of them changes both paths. RebuildRollups does not create all the tables it
 * fills, so the store must be fully migrated before it is called.
 */
#include <string>
#include <vector>

#include "server/core/payloads.h"
#include "server/store/db.h"

namespace hqserver {
namespace {

// The daily roll-ups recounted from the records (the fifth version adds them; see RebuildRollups).
const char* const kRollupBackfill = R"sql(
INSERT INTO funnel_days (game_id, day, platform, client_version, step_name, shard, players, finishers, attempts, wins)
SELECT pl.game_id, pl.created_ms / 86400000, pl.platform, pl.client_version, s.step_name, pl.id % 16,
  COUNT(*), SUM(s.finished), SUM(s.attempts), SUM(s.wins)
FROM (SELECT player_id, step_name, MAX(CASE WHEN status = 1 THEN 1 ELSE 0 END) AS finished, SUM(attempts) AS attempts,
        SUM(CASE WHEN status = 1 THEN attempts ELSE 0 END) AS wins
      FROM progress GROUP BY player_id, step_name) s
JOIN players pl ON pl.id = s.player_id
GROUP BY pl.game_id, pl.created_ms / 86400000, pl.platform, pl.client_version, s.step_name, pl.id % 16;
INSERT INTO funnel_speeds (game_id, platform, client_version, step_name, shard, tenths, players)
SELECT pl.game_id, pl.platform, pl.client_version, s.step_name, pl.id % 16, s.tenths, COUNT(*)
FROM (SELECT player_id, step_name, CAST(ROUND(10.0 * SUM(seconds) / SUM(attempts)) AS BIGINT) AS tenths
      FROM progress GROUP BY player_id, step_name HAVING SUM(attempts) > 0) s
JOIN players pl ON pl.id = s.player_id
GROUP BY pl.game_id, pl.platform, pl.client_version, s.step_name, pl.id % 16, s.tenths;
INSERT INTO player_days (player_id, day)
SELECT player_id, day FROM session_records UNION SELECT player_id, day FROM legacy_sessions;
INSERT INTO activity_days (game_id, day, cohort_day, platform, client_version, shard, players)
SELECT pl.game_id, d.day, pl.created_ms / 86400000, pl.platform, pl.client_version, pl.id % 16, COUNT(*)
FROM player_days d JOIN players pl ON pl.id = d.player_id
GROUP BY pl.game_id, d.day, pl.created_ms / 86400000, pl.platform, pl.client_version, pl.id % 16;
INSERT INTO ab_days (game_id, test_id, group_id, cohort_day, age, platform, client_version, shard, players, revenue)
SELECT pl.game_id, g.test_id, g.group_id, pl.created_ms / 86400000, d.day - pl.created_ms / 86400000, pl.platform,
  pl.client_version, pl.id % 16, COUNT(*), SUM(COALESCE(r.revenue, 0))
FROM player_days d JOIN players pl ON pl.id = d.player_id JOIN ab_assignments g ON g.player_id = d.player_id
LEFT JOIN (SELECT x.player_id, x.day, SUM(x.revenue) AS revenue
           FROM (SELECT s.player_id, s.day, i.revenue FROM session_records s
                 JOIN impressions i ON i.game_id = s.game_id AND i.record_key = s.record_key
                 UNION ALL
                 SELECT player_id, day, est_banner + est_interstitial + est_rewarded FROM legacy_sessions) x
           GROUP BY x.player_id, x.day) r ON r.player_id = d.player_id AND r.day = d.day
GROUP BY pl.game_id, g.test_id, g.group_id, pl.created_ms / 86400000, d.day - pl.created_ms / 86400000, pl.platform,
  pl.client_version, pl.id % 16;
INSERT INTO session_days (game_id, day, platform, client_version, shard, sessions, seconds, revenue)
SELECT pl.game_id, x.day, pl.platform, pl.client_version, pl.id % 16, SUM(x.sessions), SUM(x.seconds), SUM(x.revenue)
FROM (SELECT s.player_id, s.day, 1 AS sessions, s.duration AS seconds,
        COALESCE((SELECT SUM(i.revenue) FROM impressions i WHERE i.game_id = s.game_id AND i.record_key = s.record_key), 0)
          AS revenue FROM session_records s
      UNION ALL
      SELECT player_id, day, reports, duration, est_banner + est_interstitial + est_rewarded FROM legacy_sessions) x
JOIN players pl ON pl.id = x.player_id
GROUP BY pl.game_id, x.day, pl.platform, pl.client_version, pl.id % 16;
)sql";

// The read-outs that used to recount their records at every computation (revenue by day and ad
// format, the A/B groups' players and their reach of level 10, the devices' reports), kept as the
// writes land from the version that adds them on; this recounts them from the records. The tables
// may already exist (a store rolled back to an older version and opened again), so they are made
// when missing and emptied before they are counted.
std::string ReadoutRollups() {
  // The text is cut in two around LevelStepName(10) so that the step name lands between single
  // quotes as an SQL literal; a name holding a single quote would end that literal early.
  // Impressions have no day of their own, so their revenue takes the day of the session record
  // with the same game and key, and an impression without such a record is left out. A player
  // falls in a single shard, id modulo 16 (player 35 in shard 3), so the distinct players of a
  // device's shards can be added up without counting anyone twice.
  return R"sql(
CREATE TABLE IF NOT EXISTS revenue_days (
  game_id BIGINT NOT NULL, day BIGINT NOT NULL, format TEXT NOT NULL, shard BIGINT NOT NULL,
  revenue DOUBLE PRECISION NOT NULL,
  PRIMARY KEY (game_id, day, format, shard)
);
CREATE TABLE IF NOT EXISTS ab_groups (
  game_id BIGINT NOT NULL, test_id BIGINT NOT NULL, group_id BIGINT NOT NULL, shard BIGINT NOT NULL,
  players BIGINT NOT NULL, reached BIGINT NOT NULL,
  PRIMARY KEY (game_id, test_id, group_id, shard)
);
CREATE TABLE IF NOT EXISTS device_players (
  game_id BIGINT NOT NULL, device_model TEXT NOT NULL, device_os TEXT NOT NULL, player_id BIGINT NOT NULL,
  PRIMARY KEY (game_id, device_model, device_os, player_id)
);
CREATE TABLE IF NOT EXISTS device_stats (
  game_id BIGINT NOT NULL, device_model TEXT NOT NULL, device_os TEXT NOT NULL, shard BIGINT NOT NULL,
  reports BIGINT NOT NULL, quality BIGINT NOT NULL, initial_fps BIGINT NOT NULL, final_fps BIGINT NOT NULL,
  players BIGINT NOT NULL,
  PRIMARY KEY (game_id, device_model, device_os, shard)
);
DELETE FROM revenue_days;
DELETE FROM ab_groups;
DELETE FROM device_players;
DELETE FROM device_stats;
INSERT INTO revenue_days (game_id, day, format, shard, revenue)
SELECT x.game_id, x.day, x.format, x.shard, SUM(x.revenue)
FROM (SELECT s.game_id, s.day, i.format, s.player_id % 16 AS shard, i.revenue FROM impressions i
      JOIN session_records s ON s.game_id = i.game_id AND s.record_key = i.record_key
      UNION ALL
      SELECT game_id, day, 'banner', player_id % 16, est_banner FROM legacy_sessions WHERE est_banner <> 0
      UNION ALL
      SELECT game_id, day, 'interstitial', player_id % 16, est_interstitial FROM legacy_sessions
      WHERE est_interstitial <> 0
      UNION ALL
      SELECT game_id, day, 'rewarded', player_id % 16, est_rewarded FROM legacy_sessions WHERE est_rewarded <> 0) x
GROUP BY x.game_id, x.day, x.format, x.shard;
INSERT INTO ab_groups (game_id, test_id, group_id, shard, players, reached)
SELECT p.game_id, a.test_id, a.group_id, a.player_id % 16, COUNT(*),
  SUM(CASE WHEN EXISTS (SELECT 1 FROM progress g WHERE g.player_id = a.player_id AND g.step_name = ')sql" +
         LevelStepName(10) + R"sql(') THEN 1 ELSE 0 END)
FROM ab_assignments a JOIN players p ON p.id = a.player_id
GROUP BY p.game_id, a.test_id, a.group_id, a.player_id % 16;
INSERT INTO device_players (game_id, device_model, device_os, player_id)
SELECT DISTINCT game_id, device_model, device_os, player_id FROM performance_reports;
INSERT INTO device_stats (game_id, device_model, device_os, shard, reports, quality, initial_fps, final_fps, players)
SELECT game_id, device_model, device_os, player_id % 16, COUNT(*), SUM(quality), SUM(initial_fps), SUM(final_fps),
  COUNT(DISTINCT player_id)
FROM performance_reports GROUP BY game_id, device_model, device_os, player_id % 16;
)sql";
}

// Which levels each player has a record of (mark 0) and has finished (mark 1). The funnel and the
// A/B reach count a player at the insert of such a row, not at a read of the records: two
// servers writing one player's first record of a level at once then count it once, as the
// second insert waits for the first and finds its row.
const char* const kPlayerStepsBackfill = R"sql(
DELETE FROM player_steps;
INSERT INTO player_steps (player_id, step_name, mark) SELECT DISTINCT player_id, step_name, 0 FROM progress;
INSERT INTO player_steps (player_id, step_name, mark)
SELECT DISTINCT player_id, step_name, 1 FROM progress WHERE status = 1;
)sql";

// Creates the table only when it is missing and then lets the backfill empty and refill it, so the
// text also runs on a store that already has the table. The backfill's first insert ignores
// status, so a finished player gets both marks: player 7 with only a status 1 row for a step ends
// with (7, step, 0) and (7, step, 1). DISTINCT matters there, because progress may hold several
// statuses for one step and the primary key would refuse a second mark 0.
std::string PlayerSteps() {
  // One operand must be a std::string, since two character pointers cannot be added.
  return std::string(R"sql(
CREATE TABLE IF NOT EXISTS player_steps (
  player_id BIGINT NOT NULL, step_name TEXT NOT NULL, mark BIGINT NOT NULL,
  PRIMARY KEY (player_id, step_name, mark)
);
)sql") + kPlayerStepsBackfill;
}

// Each entry brings the schema from version i to i + 1. Append only; never edit a released one.
// The text is valid for both SQLite and PostgreSQL.
const std::vector<std::string>& Migrations() {
  // Built at the first call and kept for the life of the process, so the returned reference stays
  // valid; C++ makes concurrent first callers wait for that one build.
  static const std::vector<std::string> m = [] {
    // The initializer holds versions 1 to 5; the statements after it extend the fifth and append 6
    // and 7. A text gets its version from its position alone, so inserting or removing one would
    // shift the later ones, and existing stores would then skip or repeat a step.
    std::vector<std::string> m = {
      R"sql(
CREATE TABLE games (
  id BIGINT PRIMARY KEY,
  name TEXT NOT NULL,
  secret_salt TEXT NOT NULL,
  secret_hash TEXT NOT NULL,
  game_settings TEXT NOT NULL,
  remote_settings TEXT NOT NULL,
  ab_tests TEXT NOT NULL,
  created_ms BIGINT NOT NULL,
  updated_ms BIGINT NOT NULL
);
CREATE TABLE players (
  id BIGINT PRIMARY KEY,
  game_id BIGINT NOT NULL,
  device_id TEXT NOT NULL,
  platform BIGINT NOT NULL,
  environment BIGINT NOT NULL,
  user_age BIGINT NOT NULL,
  lang TEXT NOT NULL,
  device_model TEXT NOT NULL,
  device_os TEXT NOT NULL,
  client_version DOUBLE PRECISION NOT NULL,
  advertiser_id TEXT,
  push_token TEXT,
  ab_override_test BIGINT,
  ab_override_group BIGINT,
  created_ms BIGINT NOT NULL,
  last_seen_ms BIGINT NOT NULL,
  UNIQUE (game_id, device_id)
);
CREATE INDEX players_game_created ON players (game_id, created_ms);
CREATE TABLE ab_assignments (
  player_id BIGINT NOT NULL,
  test_id BIGINT NOT NULL,
  group_id BIGINT NOT NULL,
  PRIMARY KEY (player_id, test_id)
);
CREATE TABLE progress (
  player_id BIGINT NOT NULL,
  step_name TEXT NOT NULL,
  status BIGINT NOT NULL,
  game_id BIGINT NOT NULL,
  attempts BIGINT NOT NULL,
  seconds BIGINT NOT NULL,
  PRIMARY KEY (player_id, step_name, status)
);
CREATE INDEX progress_game ON progress (game_id);
CREATE TABLE legacy_sessions (
  player_id BIGINT NOT NULL,
  day BIGINT NOT NULL,
  game_id BIGINT NOT NULL,
  reports BIGINT NOT NULL,
  duration BIGINT NOT NULL,
  rewarded BIGINT NOT NULL,
  interstitial BIGINT NOT NULL,
  banner BIGINT NOT NULL,
  est_banner BIGINT NOT NULL,
  est_interstitial BIGINT NOT NULL,
  est_rewarded BIGINT NOT NULL,
  PRIMARY KEY (player_id, day)
);
CREATE INDEX legacy_sessions_game ON legacy_sessions (game_id, day);
CREATE TABLE session_records (
  game_id BIGINT NOT NULL,
  record_key TEXT NOT NULL,
  player_id BIGINT NOT NULL,
  duration BIGINT NOT NULL,
  day BIGINT NOT NULL,
  received_ms BIGINT NOT NULL,
  confirmed BIGINT NOT NULL,
  PRIMARY KEY (game_id, record_key)
);
CREATE INDEX session_records_day ON session_records (game_id, day);
CREATE TABLE impressions (
  game_id BIGINT NOT NULL,
  record_key TEXT NOT NULL,
  seq BIGINT NOT NULL,
  ad_group TEXT NOT NULL,
  network TEXT NOT NULL,
  format TEXT NOT NULL,
  impressions BIGINT NOT NULL,
  revenue DOUBLE PRECISION NOT NULL,
  PRIMARY KEY (game_id, record_key, seq)
);
CREATE TABLE payments (
  game_id BIGINT NOT NULL,
  receipt_hash TEXT NOT NULL,
  player_id BIGINT NOT NULL,
  receipt TEXT NOT NULL,
  is_subscription BIGINT NOT NULL,
  user_initiated BIGINT NOT NULL,
  price TEXT,
  currency TEXT,
  verified BIGINT NOT NULL,
  created_ms BIGINT NOT NULL,
  PRIMARY KEY (game_id, receipt_hash)
);
CREATE TABLE attributions (
  player_id BIGINT PRIMARY KEY,
  game_id BIGINT NOT NULL,
  conversion_data TEXT NOT NULL,
  organic BIGINT NOT NULL,
  ref_source TEXT,
  ref_campaign TEXT,
  ref_ad_group TEXT,
  ref_creative TEXT,
  updated_ms BIGINT NOT NULL
);
CREATE TABLE performance_reports (
  game_id BIGINT NOT NULL,
  device_model TEXT NOT NULL,
  device_os TEXT NOT NULL,
  player_id BIGINT NOT NULL,
  quality BIGINT NOT NULL,
  initial_fps BIGINT NOT NULL,
  final_fps BIGINT NOT NULL,
  received_ms BIGINT NOT NULL
);
CREATE INDEX performance_device ON performance_reports (game_id, device_model, device_os, received_ms);
)sql",
      R"sql(
CREATE TABLE server_keys (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
ALTER TABLE players ADD COLUMN token_used BIGINT NOT NULL DEFAULT 0;
)sql",
      R"sql(
CREATE TABLE progress_keys (
  player_id BIGINT NOT NULL,
  progress_key TEXT NOT NULL,
  received_ms BIGINT NOT NULL,
  PRIMARY KEY (player_id, progress_key)
);
CREATE INDEX progress_keys_received ON progress_keys (received_ms);
)sql",
      // The installs read-out counts a game's attributions by source.
      R"sql(
CREATE INDEX attributions_game_source ON attributions (game_id, ref_source);
)sql",
      // Daily roll-ups of the dashboard, kept as the writes land (see store.cpp), so a read-out
      // sums a few hundred rows instead of every record. Counter rows are split by the player's
      // id modulo 16 ("shard"): writers of different players rarely wait on one row. Progress rows
      // carry no time, so what they hold before this version is counted on the player's first day.
      R"sql(
CREATE TABLE funnel_days (
  game_id BIGINT NOT NULL, day BIGINT NOT NULL, platform BIGINT NOT NULL, client_version DOUBLE PRECISION NOT NULL,
  step_name TEXT NOT NULL, shard BIGINT NOT NULL,
  players BIGINT NOT NULL, finishers BIGINT NOT NULL, attempts BIGINT NOT NULL, wins BIGINT NOT NULL,
  PRIMARY KEY (game_id, day, platform, client_version, step_name, shard)
);
CREATE TABLE funnel_speeds (
  game_id BIGINT NOT NULL, platform BIGINT NOT NULL, client_version DOUBLE PRECISION NOT NULL,
  step_name TEXT NOT NULL, shard BIGINT NOT NULL, tenths BIGINT NOT NULL, players BIGINT NOT NULL,
  PRIMARY KEY (game_id, platform, client_version, step_name, tenths, shard)
);
CREATE TABLE player_days (
  player_id BIGINT NOT NULL, day BIGINT NOT NULL,
  PRIMARY KEY (player_id, day)
);
CREATE TABLE activity_days (
  game_id BIGINT NOT NULL, day BIGINT NOT NULL, cohort_day BIGINT NOT NULL, platform BIGINT NOT NULL,
  client_version DOUBLE PRECISION NOT NULL, shard BIGINT NOT NULL, players BIGINT NOT NULL,
  PRIMARY KEY (game_id, day, cohort_day, platform, client_version, shard)
);
CREATE TABLE session_days (
  game_id BIGINT NOT NULL, day BIGINT NOT NULL, platform BIGINT NOT NULL, client_version DOUBLE PRECISION NOT NULL,
  shard BIGINT NOT NULL, sessions BIGINT NOT NULL, seconds BIGINT NOT NULL, revenue DOUBLE PRECISION NOT NULL,
  PRIMARY KEY (game_id, day, platform, client_version, shard)
);
CREATE TABLE ab_days (
  game_id BIGINT NOT NULL, test_id BIGINT NOT NULL, group_id BIGINT NOT NULL, cohort_day BIGINT NOT NULL,
  age BIGINT NOT NULL, platform BIGINT NOT NULL, client_version DOUBLE PRECISION NOT NULL, shard BIGINT NOT NULL,
  players BIGINT NOT NULL, revenue DOUBLE PRECISION NOT NULL,
  PRIMARY KEY (game_id, test_id, group_id, cohort_day, age, platform, client_version, shard)
);
CREATE INDEX players_game_platform ON players (game_id, platform, client_version, created_ms);
)sql",
    };
    // back() is the fifth text only while nothing has been appended, so this stays ahead of the
    // push_back calls. The backfill neither creates nor empties tables: here it relies on the
    // CREATE statements it is joined to. Inside it, player_days must be filled before
    // activity_days and ab_days, which read it. Days come from integer division: created_ms
    // 172800001 gives day 2, and activity of that player on day 5 then has age 3 in ab_days.
    m.back() += kRollupBackfill;
    // The order of these two calls gives the texts versions 6 and 7. Unlike the fifth, both empty
    // their tables before filling them, and they read only the records, not another roll-up.
    m.push_back(ReadoutRollups());
    m.push_back(PlayerSteps());
    return m;
  }();
  return m;
}

}  // namespace

// Empties and refills the summary tables within the caller's transaction, so the deletes and the
// recount stand or fall together. Progress rows carry no time, so after a rebuild each player's
// funnel counts stand on the day the player was created.
void RebuildRollups(Tx& tx) {
  // These are the tables kRollupBackfill fills without emptying them first; rows left behind would
  // collide with the new ones on the primary keys. A table added to that backfill must be added
  // here too. The other two texts do their own deletes.
  for (const char* table : {"funnel_days", "funnel_speeds", "player_days", "activity_days", "session_days", "ab_days"}) {
    // A table name cannot be bound as a statement parameter, so it is joined into the text; the
    // names are the fixed literals above.
    tx.Exec(std::string("DELETE FROM ") + table);
  }
  // Script is needed because the text holds several statements; the SQLite Exec prepares only the
  // first statement of its text. In funnel_speeds a player's pace is kept in tenths of a second
  // per attempt: 100 seconds over 3 attempts gives 333, and a player with no attempts is dropped
  // before the division.
  tx.Script(kRollupBackfill);
  tx.Script(ReadoutRollups());
  // Only the backfill, without PlayerSteps' CREATE TABLE, so player_steps must already exist.
  tx.Script(kPlayerStepsBackfill);
}

// Brings the store up to the newest version, or does nothing more than read the version when it is
// already there. An exception from a step leaves through Run, and the SQLite store then undoes the
// whole upgrade, not just the failing step.
void Migrate(Database& db) {
  db.Run([&](Tx& tx) {
    // Taken before the version is read, so that a second server starting at the same moment waits
    // here instead of running the same steps. PostgreSQL releases the lock when the transaction
    // ends. SQLite needs no counterpart, as its writer begins with BEGIN IMMEDIATE, which admits
    // one writer at a time.
    if (db.IsPostgres()) tx.Query("SELECT pg_advisory_xact_lock(74616874)");
    tx.Script("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
    Rows rows = tx.Query("SELECT version FROM schema_version");
    int64_t version = 0;
    if (rows.empty()) {
      // The UPDATE in the loop below has no WHERE and changes whatever row exists. Without this
      // row it would change nothing, and the next start would begin again at version 0 and fail on
      // CREATE TABLE games.
      tx.Exec("INSERT INTO schema_version (version) VALUES (0)");
    } else {
      version = rows[0][0].Int();
    }
    const auto& m = Migrations();
    // With seven texts, version 7 passes and the loop below has nothing to do, while version 8 is
    // refused before any step runs.
    if (version > static_cast<int64_t>(m.size())) {
      throw std::runtime_error("the store was written by a newer server (schema version " +
                               std::to_string(version) + ")");
    }
    // The version doubles as the index of the next text: a store at version 5 runs m[5], the sixth
    // text, and records 6, then runs m[6] and records 7.
    for (size_t v = static_cast<size_t>(version); v < m.size(); ++v) {
      tx.Script(m[v]);
      // Recorded only after the text has run, since a throwing Script leaves the loop first.
      tx.Exec("UPDATE schema_version SET version = $1", {static_cast<int64_t>(v + 1)});
    }
  });
}

}  // namespace hqserver
