// The tween manager's frame: 10,000 running tweens advanced once (goal: well
// under 1 ms), with the mix the game makes (floats, positions, scales,
// colours; some on real time, some in sequences), and the cost of starting
// and ending tweens.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/world.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"

using namespace engine;

namespace {
struct Values {
  std::vector<float> floats;
  std::vector<Vector3> vectors;
  std::vector<Color> colors;
};

// Endless loops, so the count stays at `count` however long the run.
void Populate(TweenManager& manager, Values& v, int count) {
  v.floats.assign(count, 0);
  v.vectors.assign(count, Vector3());
  v.colors.assign(count, Color::White());
  for (int i = 0; i < count; ++i) {
    TweenHandle h;
    switch (i % 4) {
      case 0:
      case 1: {
        float* f = &v.floats[i];
        h = manager.Track(std::make_unique<ValueTrack<float>>([f] { return *f; }, [f](float x) { *f = x; }, 10.0f),
                          1.0f + 0.001f * static_cast<float>(i % 100));
        break;
      }
      case 2: {
        Vector3* p = &v.vectors[i];
        h = manager.Track(std::make_unique<ValueTrack<Vector3>>([p] { return *p; }, [p](Vector3 x) { *p = x; },
                                                                Vector3(1, 2, 3)),
                          0.5f);
        break;
      }
      default: {
        Color* c = &v.colors[i];
        h = manager.Track(std::make_unique<ValueTrack<Color>>([c] { return *c; }, [c](Color x) { *c = x; },
                                                              Color(1, 0, 0, 0)),
                          2.0f)
                .OnRealTime();
        break;
      }
    }
    h.WithLoops(-1, i % 8 == 0 ? LoopKind::Yoyo : LoopKind::Restart).WithEase(i % 3 ? Ease::OutQuad : Ease::InOutSine);
  }
}

void BM_Update10kTweens(benchmark::State& state) {
  TweenManager manager;
  Values v;
  const int count = static_cast<int>(state.range(0));
  Populate(manager, v, count);
  for (auto _ : state) {
    manager.Update(1.0f / 60.0f, 1.0f / 60.0f);
    benchmark::DoNotOptimize(v.floats.data());
  }
  state.counters["tweens"] = manager.ActiveCount();
}
BENCHMARK(BM_Update10kTweens)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Transform tweens with an object target (the destroyed-target guard runs for
// each) and an update callback, as the game's UI and level make them.
void BM_Update10kTransformTweens(benchmark::State& state) {
  World world;
  TweenManager& manager = TweenManager::For(world);
  std::vector<Transform*> transforms;
  int updates = 0;
  for (int i = 0; i < 10000; ++i) {
    Transform* t = world.CreateGameObject("o")->GetTransform();
    if (i % 2) TweenLocalMove(t, {1, 2, 3}, 1).WithLoops(-1, LoopKind::Yoyo).WhenUpdated([&updates] { ++updates; });
    else TweenScale(t, 2, 0.5f).WithLoops(-1);
  }
  for (auto _ : state) manager.Update(1.0f / 60.0f, 1.0f / 60.0f);
  benchmark::DoNotOptimize(updates);
}
BENCHMARK(BM_Update10kTransformTweens)->Unit(benchmark::kMicrosecond);

// Starting and finishing: 1,000 short tweens made, run out and released per
// iteration (the slots are reused, so the steady state allocates only the
// tracks and callbacks the tweens carry).
void BM_StartAndFinish1k(benchmark::State& state) {
  TweenManager manager;
  std::vector<float> values(1000, 0);
  for (auto _ : state) {
    for (float& f : values)
      manager.Track(std::make_unique<ValueTrack<float>>([&f] { return f; }, [&f](float x) { f = x; }, 1.0f), 0.01f);
    manager.Update(0.02f, 0.02f);
  }
  benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_StartAndFinish1k)->Unit(benchmark::kMicrosecond);

// Sequences of three children each: 3,000 sequences = 9,000 nested tweens.
void BM_Update3kSequences(benchmark::State& state) {
  TweenManager manager;
  std::vector<float> values(9000, 0);
  for (int i = 0; i < 3000; ++i) {
    TweenHandle seq = manager.Sequence();
    for (int k = 0; k < 3; ++k) {
      float* f = &values[i * 3 + k];
      seq.Append(
          manager.Track(std::make_unique<ValueTrack<float>>([f] { return *f; }, [f](float x) { *f = x; }, 1.0f), 0.3f));
    }
    seq.WithLoops(-1, LoopKind::Yoyo);
  }
  for (auto _ : state) manager.Update(1.0f / 60.0f, 1.0f / 60.0f);
  benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_Update3kSequences)->Unit(benchmark::kMicrosecond);
}  // namespace
