// Frame costs of the engine core: empty updates, running routines, and the
// start and resume of one routine.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"

namespace {
class Empty : public engine::Behaviour {
 public:
  void Update() override {}
};

class Looper : public engine::Behaviour {
 public:
  engine::Routine Loop() {
    for (;;) co_yield nullptr;
  }
  engine::Routine Once() {
    co_yield nullptr;
  }
};

void BM_FrameWith10kEmptyUpdates(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < 10000; ++i) world.CreateGameObject("e")->AddComponent<Empty>();
  world.Frame(0.001f);
  for (auto _ : state) world.Frame(0.001f);  // below the fixed step: no FixedUpdate
  state.counters["ns_per_update"] =
      benchmark::Counter(10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWith10kEmptyUpdates)->Unit(benchmark::kMicrosecond);

void BM_FrameWith1000Routines(benchmark::State& state) {
  engine::World world;
  auto* looper = world.CreateGameObject("l")->AddComponent<Looper>();
  for (int i = 0; i < 1000; ++i) looper->StartCoroutine(looper->Loop());
  for (auto _ : state) world.Frame(0.001f);
  state.counters["ns_per_resume"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWith1000Routines)->Unit(benchmark::kMicrosecond);

void BM_StartAndResumeOneRoutine(benchmark::State& state) {
  engine::World world;
  auto* looper = world.CreateGameObject("l")->AddComponent<Looper>();
  for (auto _ : state) {
    looper->StartCoroutine(looper->Once());
    world.Frame(0.001f);
  }
}
BENCHMARK(BM_StartAndResumeOneRoutine);
}  // namespace

BENCHMARK_MAIN();
