// Frame costs of the engine core: empty updates, running routines, the start
// and resume of one routine; what reading and copying object handles costs,
// and raising an event.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/world.h"

namespace {
// Measures single operations of the engine core, each benchmark in a World of its own so that no
// objects carry over from one to the next. Objects, handles and handlers are set up before the
// timed loop, which then repeats a frame, a handle read or copy, or an event. The exception is the
// benchmark that starts a routine, where the start belongs to the measurement. The counts in the
// setup loops are repeated in the counters and must change together with them.
class Empty : public engine::Behaviour {
 public:
  void Update() override {}
};

class Looper : public engine::Behaviour {
 public:
  engine::Routine Loop() {
    // Never finishes, so the number of running routines stays the same over all the timed frames.
    for (;;) co_yield nullptr;
  }
  engine::Routine Once() {
    co_yield nullptr;
  }
};

void BM_FrameWith10kEmptyUpdates(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < 10000; ++i) world.CreateGameObject("e")->AddComponent<Empty>();
  // One untimed frame first, so that work done just once for new objects stays out of the figures.
  world.Frame(0.001f);
  for (auto _ : state) world.Frame(0.001f);  // below the fixed step: no FixedUpdate
  // The rate is inverted, which gives seconds per update: a frame of 50 us over 10000 updates is
  // 5e-9, shown on the console with an n suffix.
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
    // Once yields a single time, so this frame resumes the routine to its end and routines do not
    // pile up.
    world.Frame(0.001f);
  }
}
BENCHMARK(BM_StartAndResumeOneRoutine);

// 1000 handles to live objects, each read once per iteration.
void BM_PtrGet1000(benchmark::State& state) {
  engine::World world;
  std::vector<engine::Ptr<Empty>> handles;
  for (int i = 0; i < 1000; ++i) handles.emplace_back(world.CreateGameObject("e")->AddComponent<Empty>());
  for (auto _ : state)
    for (const auto& h : handles) benchmark::DoNotOptimize(h.Get());
  state.counters["ns_per_get"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PtrGet1000)->Unit(benchmark::kMicrosecond);

void BM_PtrCopy1000(benchmark::State& state) {
  engine::World world;
  // The copies exist from the start, so the loop assigns over handles and never allocates vector
  // storage. A time of 2 us per iteration means 2 ns per copy.
  std::vector<engine::Ptr<Empty>> handles, copies(1000);
  for (int i = 0; i < 1000; ++i) handles.emplace_back(world.CreateGameObject("e")->AddComponent<Empty>());
  for (auto _ : state) {
    for (std::size_t i = 0; i < handles.size(); ++i) copies[i] = handles[i];
    benchmark::DoNotOptimize(copies.data());
  }
}
BENCHMARK(BM_PtrCopy1000)->Unit(benchmark::kMicrosecond);

// Ten handlers bound to live behaviours (each checked before it runs).
void BM_RaiseTenObjectHandlers(benchmark::State& state) {
  struct Listener : engine::Behaviour {
    int hits = 0;
    void On(int v) { hits += v; }
  };
  engine::World world;
  engine::Event<int> event;
  for (int i = 0; i < 10; ++i) event.Add(world.CreateGameObject("l")->AddComponent<Listener>(), &Listener::On);
  // One iteration covers all ten handlers, so the time is for ten calls and not for one.
  for (auto _ : state) event.Raise(1);
}
BENCHMARK(BM_RaiseTenObjectHandlers);
}  // namespace

BENCHMARK_MAIN();
