// The preference store under the stat store's load: a save pass writes about
// eleven values in one batch; reads happen once per stat at start-up.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/platform/obscured_prefs.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"

namespace {

// Times the preference store, plain and obscured, for batched writes, single writes and reads.
// Each benchmark holds a BenchStore, which opens the process-wide store on a fresh temporary
// folder and removes it afterwards, so values do not carry over and only one may be alive at a
// time.
class BenchStore {
 public:
  BenchStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dh-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name only after
    // the call succeeds.
    if (mkdtemp(pattern.data())) _dir = pattern;
    engine::PlayerPrefs::Open((_dir / "prefs.sqlite").string());
  }
  ~BenchStore() {
    // The database is closed before its files are deleted.
    engine::PlayerPrefs::Close();
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }

 private:
  std::filesystem::path _dir;
};

const std::string kStatKeys[11] = {"PlayerLevel",     "CurrencyAmount", "ShovelPowerLevel", "CartPowerLevel",
                                   "IncomeLevel",     "SoundOn",        "VibrationOn",      "TutorialShown",
                                   "LeaderboardRank", "LevelIndex",     "SessionCount"};

void BM_PlayerPrefsBatchOf11SetInt(benchmark::State& state) {
  BenchStore store;
  int value = 0;
  for (auto _ : state) {
    engine::PlayerPrefs::Batch batch;
    // The value keeps rising, 1 to 11 in the first pass and 12 to 22 in the next, so no write
    // repeats what is stored.
    for (const auto& key : kStatKeys) engine::PlayerPrefs::SetInt(key, ++value);
  }
}
BENCHMARK(BM_PlayerPrefsBatchOf11SetInt)->Unit(benchmark::kMicrosecond);

void BM_PlayerPrefsGetInt(benchmark::State& state) {
  BenchStore store;
  // Every key is filled first, so the timed reads find a value.
  for (const auto& key : kStatKeys) engine::PlayerPrefs::SetInt(key, 7);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(engine::PlayerPrefs::GetInt(kStatKeys[i++ % 11]));
}
BENCHMARK(BM_PlayerPrefsGetInt);

void BM_PlayerPrefsSetIntUnbatched(benchmark::State& state) {
  BenchStore store;
  int value = 0;
  for (auto _ : state) engine::PlayerPrefs::SetInt("CurrencyAmount", ++value);
}
BENCHMARK(BM_PlayerPrefsSetIntUnbatched)->Unit(benchmark::kMicrosecond);

void BM_ObscuredPrefsBatchOf11SetInt(benchmark::State& state) {
  BenchStore store;
  engine::Settings::Set("obscure_key", "bench-key");
  int value = 0;
  for (auto _ : state) {
    engine::PlayerPrefs::Batch batch;
    for (const auto& key : kStatKeys) engine::ObscuredPrefs::SetInt(key, ++value);
  }
}
BENCHMARK(BM_ObscuredPrefsBatchOf11SetInt)->Unit(benchmark::kMicrosecond);

void BM_ObscuredPrefsGetInt(benchmark::State& state) {
  BenchStore store;
  // Set before the writes, so that they and the timed reads use the same key.
  engine::Settings::Set("obscure_key", "bench-key");
  for (const auto& key : kStatKeys) engine::ObscuredPrefs::SetInt(key, 7);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(engine::ObscuredPrefs::GetInt(kStatKeys[i++ % 11]));
}
BENCHMARK(BM_ObscuredPrefsGetInt);

}  // namespace
