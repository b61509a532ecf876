// Money text runs on every money change and every upgrade label.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/economy/kilo_format_helper.h"
#include "game/economy/kilo_formatter.h"
#include "game/economy/scientific_float.h"

namespace {

// A spread of amounts across every suffix so no single branch is measured.
std::vector<std::int64_t> Amounts() {
  // The list holds exactly 64 amounts, and the benchmarks index it with `& 63`; a shorter list
  // would be read past its end.
  std::vector<std::int64_t> amounts;
  std::int64_t v = 7;
  for (int i = 0; i < 64; ++i) {
    amounts.push_back(v);
    v = v * 3 + 11;
    // From 7 the amounts run 32, 107, 332 and on to about 1.9e18. The next, about 5.6e18, still
    // fits in 64 bits but passes the limit, so the climb restarts at 13.
    if (v > 4'000'000'000'000'000'000LL) v = 13;
  }
  return amounts;
}

void BM_KiloFormatterInt(benchmark::State& state) {
  std::vector<int> amounts;
  // The remainder stays below 2,000,000,000, under the largest 32-bit int, so the cast loses
  // nothing.
  for (auto a : Amounts()) amounts.push_back(static_cast<int>(a % 2'000'000'000));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::KiloFormatter::KiloFormat(amounts[i++ & 63]));
  }
}
BENCHMARK(BM_KiloFormatterInt);

void BM_KiloFormatterLong(benchmark::State& state) {
  const auto amounts = Amounts();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::KiloFormatter::KiloFormat(amounts[i++ & 63]));
  }
}
BENCHMARK(BM_KiloFormatterLong);

void BM_KiloFormatHelper(benchmark::State& state) {
  const auto amounts = Amounts();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::KiloFormatHelper::KiloFormat(amounts[i++ & 63]));
  }
}
BENCHMARK(BM_KiloFormatHelper);

void BM_ScientificFloatAdd(benchmark::State& state) {
  const game::ScientificFloat a(1.23456f, 12), b(7.5f, 9);
  for (auto _ : state) {
    // One fixed pair is added on each pass, so the figure covers those values only. DoNotOptimize
    // keeps the otherwise unused sum from being compiled away.
    game::ScientificFloat sum = a + b;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ScientificFloatAdd);

void BM_ScientificFloatMultiply(benchmark::State& state) {
  const game::ScientificFloat a(1.23456f, 12), b(7.5f, 9);
  for (auto _ : state) {
    game::ScientificFloat product = a * b;
    benchmark::DoNotOptimize(product);
  }
}
BENCHMARK(BM_ScientificFloatMultiply);

}  // namespace

BENCHMARK_MAIN();
