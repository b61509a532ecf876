// The stat store's hot paths: reads and writes of a stat (memory only) and
// the save of every player stat at once (one transaction on a real store
// file). Goal for the save: well under 1 ms. A save that meets a store
// another connection is writing must give up within a few milliseconds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_write_lock.h"
#include "framework/runtime/test_context.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"

namespace {

// One store for the whole program, in a temporary folder removed at exit.
class BenchStore {
 public:
  BenchStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dh-stats-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    _dir = pattern;
    engine::Debug::SetConsoleOutput(false);
    engine::PlayerPrefs::Open((_dir / "prefs.sqlite").string());
    _world = std::make_unique<engine::World>();
    vtx::PlayerStats::Initialize(vtx::PlayerData::Stats());
  }
  std::string Path() const { return (_dir / "prefs.sqlite").string(); }

  ~BenchStore() {
    vtx::testing::ResetFramework();
    _world.reset();
    engine::PlayerPrefs::Close();
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }

 private:
  std::filesystem::path _dir;
  std::unique_ptr<engine::World> _world;
};

BenchStore& Store() {
  static BenchStore store;
  return store;
}

void BM_PlayerStatsGetInt(benchmark::State& state) {
  Store();
  for (auto _ : state) benchmark::DoNotOptimize(vtx::PlayerStats::Get<int>("CurrencyAmount"));
}
BENCHMARK(BM_PlayerStatsGetInt);

void BM_PlayerStatsSetInt(benchmark::State& state) {
  Store();
  int value = 0;
  // A new value each time, so every write is a real change (clamp, store,
  // dirty flag, Changed).
  for (auto _ : state) vtx::PlayerStats::Set<int>("CurrencyAmount", ++value & 0xFFFF);
}
BENCHMARK(BM_PlayerStatsSetInt);

void BM_SaveDirtyStatsAllPlayerStats(benchmark::State& state) {
  Store();
  auto& stats = vtx::PlayerData::Stats();
  for (auto _ : state) {
    // Marking the 11 stats dirty costs a few nanoseconds; it stays in the loop
    // rather than pausing the timer, which would cost more than it hides.
    for (const auto& entry : stats) entry.second->SetIsDirty(true);
    vtx::PlayerStats::SaveDirtyStats();
  }
  state.counters["stats"] = static_cast<double>(stats.Count());
}
BENCHMARK(BM_SaveDirtyStatsAllPlayerStats)->Unit(benchmark::kMicrosecond);

// Another connection holds the write lock for the whole run: every save
// tries, gives up and leaves the stats dirty.
void BM_SaveDirtyStatsOnALockedStore(benchmark::State& state) {
  auto& store = Store();
  for (const auto& entry : vtx::PlayerData::Stats()) entry.second->SetIsDirty(true);
  engine::testing::WriteLockHolder other(store.Path());
  if (!other.held) {
    state.SkipWithError("the second connection could not take the write lock");
    return;
  }
  for (auto _ : state) vtx::PlayerStats::SaveDirtyStats();
}
BENCHMARK(BM_SaveDirtyStatsOnALockedStore)->Unit(benchmark::kMicrosecond);

}  // namespace
