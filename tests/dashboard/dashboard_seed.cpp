// Fills a SQLite store with made-up players for the dashboard:
//   hq-dashboard-seed STORE_FILE [PLAYERS] [GAME_ID]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/dashboard/demo_data.h"
#include "server/store/db.h"
#include "server/store/store.h"

int main(int argc, char** argv) {
  using namespace hqserver;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s STORE_FILE [PLAYERS] [GAME_ID]\n", argv[0]);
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
