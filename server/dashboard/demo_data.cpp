/*
 * Fills a store with a made-up game whose rows can feed the dashboard's read-outs. The game row is
 * written first, then one transaction walks the players by index and writes their registrations,
 * test groups, attributions, progress, sessions with impressions and performance reports. One
 * random generator, seeded from the options, supplies the draws, so adding, dropping or reordering
 * a draw changes the figures that come after it. The roll-ups are rebuilt at the end of that
 * transaction, once the rows are in.
 */
#include "server/dashboard/demo_data.h"

#include <random>

#include "server/core/payloads.h"
#include "server/core/secret.h"

namespace hqserver {

DemoDataCounts SeedDemoData(Store& store, const DemoDataOptions& o) {
  GameRow game;
  game.id = o.gameId;
  game.name = o.gameName;
  game.secret = HashSecret(o.secret);
  game.gameSettings = R"({"liveTuneEnabled":true,"trackProgress":true})";
  // Test 1 with groups 1 and 2 has to agree with the literal test id and the 1-to-2 draw used for
  // ab_assignments below; the equal weights match that even draw.
  game.abTests = R"([{"id":1,"active":true,"groups":[{"id":1,"weight":50},{"id":2,"weight":50,"settings":{"digSpeed":1.2}}]}])";
  int64_t dayMs = 86400000;
  store.CreateGame(game, o.firstDay * dayMs);

  static const char* kModels[][2] = {{"Pixel 7", "Android 14"},       {"Galaxy A14", "Android 13"},
                                     {"Redmi Note 12", "Android 13"}, {"Galaxy S23", "Android 14"},
                                     {"Moto G54", "Android 13"},      {"Pixel 4a", "Android 12"},
                                     {"Nokia G21", "Android 12"},     {"OnePlus 11", "Android 14"}};
  static const char* kSources[] = {"Organic", "adnet-a", "adnet-b", "social", "video"};
  static const char* kFormats[] = {"banner", "interstitial", "rewarded"};
  std::mt19937_64 rng(o.seed);
  // Both ends are inclusive and lo must not exceed hi, so the options need at least one day and
  // three levels.
  auto uniform = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
  DemoDataCounts counts;
  store.Db().Run([&](Tx& tx) {
    for (int64_t i = 0; i < o.players; ++i) {
      // Ids of different games stay a billion apart: game 1 starts at 1000000001, game 2 at
      // 2000000001.
      int64_t id = o.gameId * 1'000'000'000 + i + 1;
      int64_t day = o.firstDay + uniform(0, o.days - 1);
      int64_t created = day * dayMs + uniform(0, dayMs - 1);
      const auto* device = kModels[uniform(0, 7)];
      // Two platforms and two client versions, taken from the index so the figures drawn from the
      // generator stay as they were.
      int64_t platform = i % 3 == 2 ? 2 : 1;
      double version = i % 2 ? 1.1 : 1.0;
      tx.Exec("INSERT INTO players (id, game_id, device_id, platform, environment, user_age, lang, device_model, "
              "device_os, client_version, created_ms, last_seen_ms) VALUES ($1, $2, $3, $6, 0, 0, 'en', $4, $5, $7, "
              "$8, $8)",
              {id, o.gameId, "demo-device-" + std::to_string(id), device[0], device[1], platform, version, created});
      ++counts.players;
      int64_t group = uniform(1, 2);
      tx.Exec("INSERT INTO ab_assignments (player_id, test_id, group_id) VALUES ($1, 1, $2)", {id, group});
      const char* source = kSources[uniform(0, 4)];
      // Organic players get no attributions row; the campaign read-out turns the missing row into
      // 'Organic' through its LEFT JOIN.
      if (std::string_view(source) != "Organic") {
        tx.Exec("INSERT INTO attributions (player_id, game_id, conversion_data, organic, ref_source, ref_campaign, "
                "updated_ms) VALUES ($1, $2, '{}', 0, $3, $4, $5)",
                {id, o.gameId, source, i % 4 < 3 ? "launch" : "spring-sale", created});
      }
      // Progress: the game started, then levels reached one after another; group 2 digs faster
      // and gets a little further.
      tx.Exec("INSERT INTO progress (player_id, step_name, status, game_id, attempts, seconds) "
              "VALUES ($1, 'GameStart', 1, $2, 1, 0)",
              {id, o.gameId});
      ++counts.progressRecords;
      // The base draw stops two short of the level count so that the bonus of 2 cannot pass it:
      // with 12 levels, 10 + 2 = 12.
      int reached = static_cast<int>(uniform(1, o.levels - 2)) + (group == 2 && uniform(0, 3) == 0 ? 2 : 0);
      for (int level = 1; level <= reached; ++level) {
        std::string step = LevelStepName(level);
        int64_t fails = uniform(0, 2 + level / 3);
        bool finished = level < reached || uniform(0, 1) == 1;
        int64_t perTry = 40 + level * 8 + uniform(0, 30);
        // An unfinished level needs a failed row even when no fails were drawn, hence at least one
        // try. With 2 fails at 74 seconds a try, the failed row holds 2 attempts and 148 seconds,
        // and a win adds its own row with 74.
        if (fails > 0 || !finished) {
          int64_t tries = std::max<int64_t>(fails, 1);
          tx.Exec("INSERT INTO progress (player_id, step_name, status, game_id, attempts, seconds) "
                  "VALUES ($1, $2, 0, $3, $4, $5)",
                  {id, step, o.gameId, tries, tries * perTry});
          ++counts.progressRecords;
        }
        if (finished) {
          tx.Exec("INSERT INTO progress (player_id, step_name, status, game_id, attempts, seconds) "
                  "VALUES ($1, $2, 1, $3, 1, $4)",
                  {id, step, o.gameId, perTry});
          ++counts.progressRecords;
        }
      }
      int sessions = static_cast<int>(uniform(1, 4));
      for (int s = 0; s < sessions; ++s) {
        std::string key = std::to_string(id) + "_" + std::to_string(s);
        int64_t sday = day + uniform(0, 9);
        if (sday >= o.firstDay + o.days) continue;  // after the last day of the data
        tx.Exec("INSERT INTO session_records (game_id, record_key, player_id, duration, day, received_ms, confirmed) "
                "VALUES ($1, $2, $3, $4, $5, $6, 1)",
                {o.gameId, key, id, uniform(60, 1500), sday, sday * dayMs});
        ++counts.sessions;
        int ads = static_cast<int>(uniform(0, 2));
        for (int a = 0; a < ads; ++a) {
          int64_t f = uniform(0, 2);
          // f picks both the base revenue and the format name, and the draw scales the base by 0.5
          // to 1.5: rewarded with a draw of 12 gives 0.012 * 12 / 10 = 0.0144.
          double revenue = (f == 0 ? 0.0004 : f == 1 ? 0.006 : 0.012) * static_cast<double>(uniform(5, 15)) / 10;
          tx.Exec("INSERT INTO impressions (game_id, record_key, seq, ad_group, network, format, impressions, revenue) "
                  "VALUES ($1, $2, $3, 'main', 'demo-network', $4, 1, $5)",
                  {o.gameId, key, static_cast<int64_t>(a), kFormats[f], revenue});
          ++counts.impressions;
        }
      }
      if (i % 4 == 0) {
        int64_t quality = uniform(0, 3);
        int64_t fps = 20 + quality * 10 + uniform(0, 10);
        tx.Exec("INSERT INTO performance_reports (game_id, device_model, device_os, player_id, quality, initial_fps, "
                "final_fps, received_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
                {o.gameId, device[0], device[1], id, quality, fps, fps + uniform(-5, 8), created});
        ++counts.performanceReports;
      }
    }
    // Comes after the inserts because the daily read-outs query roll-up tables such as
    // session_days, which the statements above do not fill.
    RebuildRollups(tx);
  });
  return counts;
}

}  // namespace hqserver
