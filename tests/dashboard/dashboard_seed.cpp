// Fills a SQLite store with made-up players for the dashboard:
//   hq-dashboard-seed STORE_FILE [PLAYERS] [GAME_ID] [AD_FORMAT...]
// Each AD_FORMAT named is also given an impression (of the first player, stored as the
// operations store a session record) and is the campaign of one more player's install (source
// "named"), so the pages meet whatever names players send.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/dashboard/demo_data.h"
#include "server/store/db.h"
#include "server/store/store.h"

int main(int argc, char** argv) {
  using namespace hqserver;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s STORE_FILE [PLAYERS] [GAME_ID] [AD_FORMAT...]\n", argv[0]);
    return 2;
  }
  try {
    DatabaseOptions db;
    db.sqlitePath = argv[1];
    Store store(OpenDatabase(db));
    DemoDataOptions o;
    if (argc > 2) o.players = std::atoll(argv[2]);
    if (argc > 3) o.gameId = std::atoll(argv[3]);
    DemoDataCounts c = SeedDemoData(store, o);
    if (argc > 4) {
      int64_t player = 0;
      store.Db().Run([&](Tx& tx) {
        Rows r = tx.Query("SELECT MIN(id) FROM players WHERE game_id = $1", {o.gameId});
        if (!r.empty()) player = r[0][0].Int();
      });
      SessionRecord record{std::to_string(player) + "_formats", 60, {}};
      for (int i = 4; i < argc; ++i) record.impressions.push_back({"main", "net", argv[i], 1, 0.25});
      store.StoreSessionRecords(o.gameId, player, {record}, (o.firstDay + o.days / 2) * 86400000LL);
      for (int i = 4; i < argc; ++i) {
        Attribution a;
        a.organic = false;
        a.refSource = "named";
        a.refCampaign = argv[i];
        store.SetAttribution(o.gameId, player + i - 3, "{}", a, (o.firstDay + o.days / 2) * 86400000LL);
      }
    }
    std::printf("game %lld: %lld players, %lld progress records, %lld sessions, %lld impressions\n",
                static_cast<long long>(o.gameId), static_cast<long long>(c.players),
                static_cast<long long>(c.progressRecords), static_cast<long long>(c.sessions),
                static_cast<long long>(c.impressions));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "seed: %s\n", e.what());
    return 1;
  }
  return 0;
}
