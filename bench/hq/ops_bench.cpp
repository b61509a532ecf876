/*
 * Times the server's form parsing, request handling and queued progress writes inside one process.
 * Except for parsing, the work runs against a throwaway SQLite store holding a single game, whose
 * id and secret the request bodies repeat. Devices are registered before the timed loops, which
 * then measure repeat traffic from known players.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "server/core/form.h"
#include "server/ops/service.h"
#include "server/store/store.h"

namespace {

using namespace hqserver;

// The id and secret must match the game row Fixture creates. The trailing `&` lets callers append
// further fields directly.
const std::string kCommon = "clientApiVersion=1.2&secretKey=bench-secret-1&gameId=9&";

struct Fixture {
  std::string folder;
  std::unique_ptr<Store> store;
  std::unique_ptr<Service> service;

  Fixture() {
    // mkdtemp overwrites the six X characters in place, so it needs this writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "hq-bench-XXXXXX").string();
    folder = mkdtemp(tmpl.data());
    DatabaseOptions o;
    o.sqlitePath = folder + "/hq.sqlite";
    store = std::make_unique<Store>(OpenDatabase(o));
    GameRow g;
    g.id = 9;
    g.name = "bench";
    g.secret = HashSecret("bench-secret-1");
    g.remoteSettings = R"({"speed":1,"color":"red"})";
    store->CreateGame(g, SystemNowMs());
    ServiceOptions so;
    so.deviceRatePerSecond = 0;
    service = std::make_unique<Service>(*store, so);
  }
  ~Fixture() {
    // The service was built on `*store`, so it goes first; the store goes before its folder is
    // deleted.
    service.reset();
    store.reset();
    // With an error code, remove_all reports a filesystem failure here instead of throwing out of
    // the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // Static, so parsing can be timed without opening a store.
  static std::string Device(int i) {
    return kCommon + "platform=2&environment=3&deviceId=bench-" + std::to_string(i) +
           "&userAge=3&lang=English&deviceModel=Bench+Phone&deviceOs=Android+13&clientVersion=1.0";
  }
};

void BM_FormParse(benchmark::State& state) {
  std::string body = Fixture::Device(1);
  std::string error;
  for (auto _ : state) benchmark::DoNotOptimize(Form::Parse(body, &error));
}
BENCHMARK(BM_FormParse);

void BM_InitializeKnownDevice(benchmark::State& state) {
  // Every benchmark thread runs this function, so with four threads each has its own store and
  // they don't contend for one database.
  Fixture f;
  std::vector<Form> forms;
  std::string error;
  for (int i = 0; i < 100; ++i) {
    forms.push_back(*Form::Parse(Fixture::Device(i), &error));
    f.service->Handle("/initialize", forms.back());
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.service->Handle("/initialize", forms[i++ % forms.size()]));
}
BENCHMARK(BM_InitializeKnownDevice)->Threads(1)->Threads(4)->UseRealTime();

void BM_UpdatePlayerProgress(benchmark::State& state) {
  // Shared by all threads and filled by thread 0 alone. The others are held at the start of the
  // timed loop until it gets there, so nothing before the loop may touch these from another
  // thread.
  static std::unique_ptr<Fixture> f;
  static std::vector<Form> forms;
  if (state.thread_index() == 0) {
    f = std::make_unique<Fixture>();
    forms.clear();
    std::string error;
    for (int i = 0; i < 100; ++i) {
      Reply r = f->service->Handle("/initialize", *Form::Parse(Fixture::Device(i), &error));
      // 11 is the length of `"playerId":`, quotes and colon included. A body containing
      // `"playerId":42,` leaves `42` once the text is cut at the first non-digit.
      std::string id = r.body.substr(r.body.find("\"playerId\":") + 11);
      id = id.substr(0, id.find_first_not_of("0123456789"));
      forms.push_back(*Form::Parse(kCommon + "playerId=" + id +
                                       "&progress=%5B%7B%22stepName%22%3A%22L001%22%2C%22stepCount%22%3A1%2C"
                                       "%22stepDuration%22%3A30%2C%22status%22%3A0%7D%5D",
                                   &error));
    }
  }
  // Staggered starts keep threads off the same player: thread 3 begins at form 21.
  size_t i = static_cast<size_t>(state.thread_index()) * 7;
  for (auto _ : state) benchmark::DoNotOptimize(f->service->Handle("/updatePlayerProgress", forms[i++ % forms.size()]));
  if (state.thread_index() == 0) {
    // iterations() counts one thread's passes and the library sums items over threads, so only
    // thread 0 reports the total.
    state.SetItemsProcessed(state.iterations() * state.threads());
  }
}
BENCHMARK(BM_UpdatePlayerProgress)->Threads(1)->Threads(8)->UseRealTime();

// The SQLite writer's own pace: reports handed over without waiting, as the I/O threads hand
// them, 64 in flight as from 64 connections, each sent again once answered. Items per second is
// what the writer, its log syncs and its answers keep up with, no HTTP in between.
void BM_ProgressHandedOver(benchmark::State& state) {
  Fixture f;
  std::vector<int64_t> players;
  for (int i = 0; i < 200; ++i) {
    players.push_back(f.store->RegisterDevice(9, "handed-" + std::to_string(i), DeviceInfo{}, SystemNowMs()).playerId);
  }
  const int inFlight = static_cast<int>(state.range(0));
  std::mutex m;
  std::condition_variable cv;
  int64_t answered = 0;
  std::function<void(size_t)> send = [&](size_t n) {
    // The callback checks neither argument, so a report answered with an exception counts as well.
    f.store->AddProgressLater(9, players[n % players.size()], {{"L001", 1, 30, 0}}, std::nullopt, SystemNowMs(),
                              [&](std::exception_ptr, bool) {
                                {
                                  std::lock_guard lock(m);
                                  ++answered;
                                }
                                cv.notify_one();
                              });
  };
  int64_t sent = 0;
  for (auto _ : state) {
    // One round: every connection's report answered, then sent again.
    int64_t target = sent + inFlight;
    // With 64 in flight, the fourth round sends reports 192 to 255 and wraps to the first player
    // at 200.
    for (int k = 0; k < inFlight; ++k) send(static_cast<size_t>(sent + k));
    sent = target;
    std::unique_lock lock(m);
    // `answered` is never reset, so it is compared with the running total; answers that arrive
    // before the wait still count.
    cv.wait(lock, [&] { return answered >= target; });
  }
  state.SetItemsProcessed(sent);
}
BENCHMARK(BM_ProgressHandedOver)->Arg(64)->Arg(256)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
