// What recording costs a frame: the step kept, a frame's touches taken
// through the tap, now and then a network clock reading. The goal is at
// most 2 µs a frame.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"
#include "engine/platform/http_client_clock.h"
#include "engine/replay/replay_recorder.h"
#include "engine/ui/pointer_input.h"

namespace {

// A frame with a constant step and nothing else: the common case.
void BM_RecordQuietFrame(benchmark::State& state) {
  engine::World world;
  engine::World::CurrentScope scope(world);
  engine::ReplayRecorder recorder{engine::ReplayRecording{}};
  for (auto _ : state) {
    float delta = 1.0f / 60.0f;
    recorder.BeginFrame(world, delta);
    world.TimeState().frameCount++;
    auto taken = engine::PointerInput::Take();
    benchmark::DoNotOptimize(taken);
  }
}
BENCHMARK(BM_RecordQuietFrame);

// A player's frame: a step of real time (rounded, mostly a changed one), a
// touch moving, the network's clock read twice.
void BM_RecordPlayersFrame(benchmark::State& state) {
  engine::World world;
  engine::World::CurrentScope scope(world);
  engine::ReplayRecorder recorder{engine::ReplayRecording{}};
  float x = 100;
  for (auto _ : state) {
    float delta = (world.TimeState().frameCount % 3 == 0) ? 0.0161f : 0.0172f;
    recorder.BeginFrame(world, delta, true);
    world.TimeState().frameCount++;
    engine::PointerInput::Move(0, {x += 1, 300});
    auto taken = engine::PointerInput::Take();
    benchmark::DoNotOptimize(taken);
    benchmark::DoNotOptimize(engine::HttpClientClock::Now());
    benchmark::DoNotOptimize(engine::HttpClientClock::Now());
    if (recorder.Full()) state.SkipWithError("recording full");
  }
  state.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(recorder.Snapshot().events.size()) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RecordPlayersFrame)->Iterations(200000);

}  // namespace
