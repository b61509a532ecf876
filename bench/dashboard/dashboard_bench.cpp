// hq_dashboard_bench [--benchmark_filter=...]
// Seeds (once, then kept in $TMPDIR/hq-dashboard-bench-<players>.sqlite) 100,000 players with
// about a million progress records, then measures:
//   BM_Compute/<read-out>: the read-out computed from the store, past the cache (the "sliced-"
//   ones from the daily roll-ups, of every player and of one platform and version over a month;
//   funnel_recount: the funnel counted from the progress records, as the roll-ups replace);
//   BM_Http/<path>: the page or API answer through hq-server's HTTP front on loopback, with the
//   dashboard's cache as it runs (p50/p95/max over the requests, in ms); BM_GamePage: every API
//   request the game page makes, one after another, per page view;
//   BM_GameWrite/<idle|dashboard_busy>: a player's progress written through the store (a durable
//   commit), alone and while the dashboard computes its read-outs over and over.
// HQ_BENCH_PG=<conninfo> runs the same on PostgreSQL (seeded into schema hq_dashboard_bench).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "server/dashboard/dashboard.h"
#include "server/dashboard/demo_data.h"
#include "server/dashboard/readouts.h"
#include "server/http/http_server.h"
#include "server/ops/service.h"

namespace {

using namespace hqserver;

// Benchmarks an analytics dashboard at three levels: its read-outs computed directly, its pages
// and API fetched over HTTP, and game writes that compete with it. TheWorld builds the shared
// setup on first use: a seeded store, a read-only store for the dashboard, and a server in this
// process that answers for both the service and the dashboard. Each benchmark calls it before its
// timed loop, so the setup is not measured. Those that need percentiles collect their own samples
// in milliseconds and sort them after the loop.
constexpr int64_t kPlayers = 100000;
// Handed to the dashboard as its token and sent by the HTTP benchmarks as the bearer token, so
// both sides use this one constant.
const std::string kToken = "bench-dashboard-token-0123456789";

// The parts refer to one another: the dashboard is built on the reader, the service on the writer,
// and the server on the service with a route into the dashboard. They must be created in that
// order.
struct World {
  std::unique_ptr<Store> writer, reader;
  std::unique_ptr<Dashboard> dashboard;
  std::unique_ptr<Service> service;
  std::unique_ptr<HttpServer> server;
  int port = 0;
};

World& TheWorld() {
  // A local static is initialised once, by the first benchmark that gets here. The object is never
  // deleted, so the server and the pointers it holds stay valid until the process ends.
  static World* w = [] {
    auto* w = new World;
    DatabaseOptions db;
    const char* pg = std::getenv("HQ_BENCH_PG");
    // An empty variable counts as unset and selects SQLite.
    if (pg && *pg) {
      db.pgConnection = pg;
      db.pgSchema = "hq_dashboard_bench";
    } else {
      const char* tmp = std::getenv("TMPDIR");
      // The player count is part of the file name, so changing kPlayers starts a new file instead
      // of reusing one of another size.
      db.sqlitePath = (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                       ("hq-dashboard-bench-" + std::to_string(kPlayers) + ".sqlite"))
                          .string();
    }
    w->writer = std::make_unique<Store>(OpenDatabase(db));
    if (w->writer->ListGames().empty()) {
      auto t0 = std::chrono::steady_clock::now();
      DemoDataOptions o;
      // The same id is written out in the request paths and in the Compute, Funnel and AddProgress
      // calls below; change them together.
      o.gameId = 12;
      o.players = kPlayers;
      DemoDataCounts c = SeedDemoData(*w->writer, o);
      std::fprintf(stderr, "seeded %lld players, %lld progress records, %lld sessions in %.1f s\n",
                   static_cast<long long>(c.players), static_cast<long long>(c.progressRecords),
                   static_cast<long long>(c.sessions),
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    int64_t progress = 0;
    // Counted from the table itself, since the seeding counts above exist only in the run that did
    // the seeding.
    w->writer->Db().Run([&](Tx& tx) { progress = tx.Query("SELECT COUNT(*) FROM progress")[0][0].Int(); });
    std::fprintf(stderr, "%s store: %lld progress records\n", db.pgConnection.empty() ? "SQLite" : "PostgreSQL",
                 static_cast<long long>(progress));
    // Copied from the writer's options so that both open the same database. It is opened after the
    // seeding, as a read-only store could not fill an empty one.
    DatabaseOptions ro = db;
    ro.readOnly = true;
    ro.poolSize = 2;
    w->reader = std::make_unique<Store>(ro.pgConnection.empty() ? OpenSqlite(ro) : OpenPostgres(ro));
    DashboardOptions o;
    o.token = kToken;
    o.webRoot = DefaultDashboardWebRoot();
    o.warmUp = true;  // as hq-server runs it
    auto t0 = std::chrono::steady_clock::now();
    w->dashboard = std::make_unique<Dashboard>(*w->reader, o);
    // Waits for the warm-up to finish, so that its computing does not overlap the first benchmark
    // and the time printed below covers all of it.
    w->dashboard->Figures().WaitIdle();
    std::fprintf(stderr, "every read-out computed at start in %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    w->service = std::make_unique<Service>(*w->writer, ServiceOptions{});
    HttpOptions ho;
    // Port 0 lets the system pick a free port; Start returns the one chosen, and the clients
    // connect to that.
    ho.port = 0;
    ho.accessLog = nullptr;
    // All requests here come from one loopback address, in quick succession, and any answer other
    // than 200 ends the benchmark that receives it.
    ho.addressRatePerSecond = 0;
    Dashboard* d = w->dashboard.get();
    // The handler keeps a plain pointer, so the dashboard must outlive the server.
    ho.extraRoutes.push_back(ExtraRoute{Dashboard::kPrefix, 8192, [d](const PlainRequest& r) { return d->Handle(r); }});
    w->server = std::make_unique<HttpServer>(*w->service, ho);
    w->port = w->server->Start();
    return w;
  }();
  return *w;
}

void BM_Compute(benchmark::State& state, const char* kind) {
  World& w = TheWorld();
  for (auto _ : state) benchmark::DoNotOptimize(w.dashboard->Figures().Compute(kind, 12));
  state.SetLabel(kind);
}

// An untouched Slice leaves the read-out unfiltered. The narrow one uses the same platform,
// version and days as the api_funnel_filtered request below, so the two can be compared.
void BM_ComputeSliced(benchmark::State& state, const char* kind, bool narrow) {
  World& w = TheWorld();
  Slice slice;
  if (narrow) {
    slice.days = {"2026-12-10", "2027-01-09"};
    slice.platform = 2;
    slice.version = 1.1;
  }
  for (auto _ : state) benchmark::DoNotOptimize(w.dashboard->Figures().Compute(kind, 12, slice));
  state.SetLabel(std::string(kind) + (narrow ? " (one platform and version, a month)" : ""));
}

void BM_FunnelRecount(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) benchmark::DoNotOptimize(w.reader->Funnel(12));
}

void BM_GamePage(benchmark::State& state, const char* query) {
  World& w = TheWorld();
  httplib::Client client("127.0.0.1", w.port);
  client.set_keep_alive(true);
  httplib::Headers headers = {{"Authorization", "Bearer " + kToken}};
  std::string q = query;
  // Twelve requests make one sample: the page itself and eleven API calls. The query is added to
  // just five of them: days, retention, funnel, campaigns and ab-groups.
  const std::string paths[] = {"/dashboard/games/12", "/dashboard/api/games", "/dashboard/api/games/12/installs",
                               "/dashboard/api/games/12/ab-tests", "/dashboard/api/games/12/devices",
                               "/dashboard/api/games/12/days" + q, "/dashboard/api/games/12/retention" + q,
                               "/dashboard/api/games/12/funnel" + q, "/dashboard/api/games/12/campaigns" + q,
                               "/dashboard/api/games/12/ab-groups" + q, "/dashboard/api/games/12/sessions",
                               "/dashboard/api/games/12/revenue"};
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (const std::string& path : paths) {
      auto res = client.Get(path, headers);
      if (!res || res->status != 200) {
        state.SkipWithError(("request failed: " + path).c_str());
        // Returns at once, so the figures below are computed only when every page view succeeded.
        return;
      }
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  // Takes the sample at the rounded-down position x * n. With 200 samples, p50 is ms[100] and p95
  // is ms[190]; the min would matter only for an x of 1, which would point one past the end.
  auto at = [&](double x) { return ms[std::min(ms.size() - 1, static_cast<size_t>(x * ms.size()))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p95_ms"] = at(0.95);
  state.counters["max_ms"] = ms.back();
}

void BM_Http(benchmark::State& state, const char* path) {
  World& w = TheWorld();
  httplib::Client client("127.0.0.1", w.port);
  client.set_keep_alive(true);
  httplib::Headers headers = {{"Authorization", "Bearer " + kToken}};
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto res = client.Get(path, headers);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!res || res->status != 200) {
      state.SkipWithError("request failed");
      break;
    }
  }
  // With no samples, ms.size() - 1 would wrap around to a huge index and ms.back() would have
  // nothing to return.
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p95_ms"] = at(0.95);
  state.counters["max_ms"] = ms.back();
  state.SetLabel(path);
}

void BM_GameWrite(benchmark::State& state, bool busy) {
  World& w = TheWorld();
  std::atomic<bool> stop{false};
  std::thread reader;
  if (busy) {
    reader = std::thread([&] {
      // The flag is read once per round of three read-outs, so the join below may wait for a round
      // to finish. That wait falls after the timed loop.
      while (!stop) {
        for (const char* kind : {"sliced-funnel", "sliced-ab", "sessions"}) w.dashboard->Figures().Compute(kind, 12);
      }
    });
  }
  std::vector<double> ms;
  // The LL keeps the product in 64 bits, as 12,000,000,001 does not fit in 32. Each write goes to
  // the next player id, and the count starts again at the same id in both variants.
  int64_t player = 12 * 1'000'000'000LL + 1;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    w.writer->AddProgress(12, player++, {{"L3", 1, 60, 0}});
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  stop = true;
  // The thread uses stop by reference, so it must be joined before this function returns. In the
  // idle variant no thread was started and there is nothing to join.
  if (reader.joinable()) reader.join();
  std::sort(ms.begin(), ms.end());
  // With the 300 iterations set below, this is ms[150] and p95 is ms[285]. The indexing relies on
  // at least one sample.
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
  state.counters["max_ms"] = ms.back();
}
// Real time is used because a commit is mostly waiting, which the CPU time of this thread would
// not show.
BENCHMARK_CAPTURE(BM_GameWrite, idle, false)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();
BENCHMARK_CAPTURE(BM_GameWrite, dashboard_busy, true)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

// The argument serves as both the benchmark's name and, through #kind, the read-out's string, so
// it must be a valid identifier. The sliced kinds contain a hyphen, which is why SLICED takes the
// name and the string separately.
#define COMPUTE(kind) BENCHMARK_CAPTURE(BM_Compute, kind, #kind)->Unit(benchmark::kMillisecond)->Iterations(3)
COMPUTE(games);
BENCHMARK(BM_FunnelRecount)->Unit(benchmark::kMillisecond)->Iterations(3);
// Each use registers two benchmarks, the unfiltered one and a _narrow one. The last line has no
// semicolon because the place of use supplies it.
#define SLICED(name, kind)                                                                                \
  BENCHMARK_CAPTURE(BM_ComputeSliced, name, kind, false)->Unit(benchmark::kMillisecond)->Iterations(5); \
  BENCHMARK_CAPTURE(BM_ComputeSliced, name##_narrow, kind, true)->Unit(benchmark::kMillisecond)->Iterations(5)
SLICED(funnel, "sliced-funnel");
SLICED(days, "sliced-days");
SLICED(retention, "sliced-retention");
SLICED(campaigns, "sliced-campaigns");
SLICED(ab_groups, "sliced-ab");
COMPUTE(sessions);
COMPUTE(revenue);
COMPUTE(installs);
COMPUTE(ab);
COMPUTE(devices);

// With 400 requests, p95 is ms[380], which leaves 20 samples from there to the maximum.
#define HTTP(name, path) BENCHMARK_CAPTURE(BM_Http, name, path)->Unit(benchmark::kMillisecond)->Iterations(400)
HTTP(games_page, "/dashboard/");
HTTP(game_page, "/dashboard/games/12");
HTTP(api_games, "/dashboard/api/games");
HTTP(api_funnel, "/dashboard/api/games/12/funnel");
HTTP(api_sessions, "/dashboard/api/games/12/sessions?from=2026-12-15&to=2027-01-10");
HTTP(api_revenue, "/dashboard/api/games/12/revenue");
HTTP(api_installs, "/dashboard/api/games/12/installs");
HTTP(api_ab, "/dashboard/api/games/12/ab-tests");
HTTP(api_devices, "/dashboard/api/games/12/devices");
HTTP(api_days, "/dashboard/api/games/12/days");
HTTP(api_retention, "/dashboard/api/games/12/retention");
HTTP(api_campaigns, "/dashboard/api/games/12/campaigns");
HTTP(api_ab_groups, "/dashboard/api/games/12/ab-groups");
HTTP(api_funnel_filtered, "/dashboard/api/games/12/funnel?platform=2&version=1.1&from=2026-12-10&to=2027-01-09");
BENCHMARK_CAPTURE(BM_GamePage, all, "")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(BM_GamePage, filtered, "?platform=2&version=1.1")->Unit(benchmark::kMillisecond)->Iterations(200);
HTTP(chart_library, "/dashboard/static/vendor/chart.umd.js");

}  // namespace

BENCHMARK_MAIN();
