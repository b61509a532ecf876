// Window-mode frame pacing: 600 frames at a 60 FPS target through the real
// window, event pump, renderer, swap and pacer; reports the spread of frame
// times. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/gles_backend.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/window/window.h"

using namespace engine;

namespace {

// Measures how evenly a real window delivers frames. main opens the window and the renderer,
// publishes both through the two globals and then runs the benchmark, which dereferences them
// without a null check, so they must be set first. The benchmark builds a small scene, takes one
// time interval per pass through pump, update, render, swap and wait, and turns the intervals into
// counters.
Window* g_window = nullptr;
Renderer* g_renderer = nullptr;

void BM_WindowPacing600FramesAt60(benchmark::State& state) {
  World world;
  GameObject* cam = world.CreateGameObject("Camera");
  cam->GetTransform()->SetPosition({0, 2, -8});
  cam->AddComponent<Camera>();
  world.CreateGameObject("Sun")->AddComponent<Light>();
  for (int i = 0; i < 50; ++i) {
    GameObject* go = world.CreateGameObject("c");
    // Ten columns and five rows: i = 23 lands at x = -2, z = 2.
    go->GetTransform()->SetPosition({static_cast<float>(i % 10) - 5, 0, static_cast<float>(i / 10)});
    go->AddComponent<MeshFilter>(Mesh::Shared("Cube"));
    go->AddComponent<MeshRenderer>(Material::Create(Color::Red()));
  }
  Screen::SetTargetFrameRate(60);
  g_window->Pacer().Reset();
  std::vector<double> ms;
  for (auto _ : state) {
    ms.clear();
    auto last = std::chrono::steady_clock::now();
    for (int f = 0; f < 601; ++f) {
      g_window->PumpEvents();
      world.Frame(1.0f / 60);
      g_renderer->Render(world);
      g_window->SwapBuffers();
      // The wait comes before the clock is read, so an interval includes the pacer's sleep and
      // comes to about 16.7 ms when the target is held.
      g_window->WaitForNextFrame();
      auto now = std::chrono::steady_clock::now();
      // The interval of pass 0 is dropped, so 601 passes leave 600 samples.
      if (f > 0) ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    }
  }
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
  double var = 0;
  for (double v : ms) var += (v - mean) * (v - mean);
  double sd = std::sqrt(var / static_cast<double>(ms.size()));
  // Nearest rank rounded down, without interpolation: with 600 samples p50 reads index 299 (from
  // 299.5) and p99 index 593 (from 593.01).
  auto pct = [&](double p) { return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))]; };
  state.counters["frames"] = static_cast<double>(ms.size());
  state.counters["mean_ms"] = mean;
  state.counters["stddev_ms"] = sd;
  state.counters["min_ms"] = sorted.front();
  state.counters["p50_ms"] = pct(0.5);
  state.counters["p99_ms"] = pct(0.99);
  state.counters["max_ms"] = sorted.back();
}
// One iteration is already 601 frames; without the fixed count the library would choose the number
// of repeats itself.
BENCHMARK(BM_WindowPacing600FramesAt60)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Window window;
  std::string error;
  if (!window.Open({}, error)) {
    std::fprintf(stderr, "%s (run under xvfb-run for a display)\n", error.c_str());
    return 1;
  }
  // Declared after the window, so it is destroyed first, while the window still exists.
  Renderer renderer(std::make_unique<GlesBackend>());
  if (!renderer.Initialize(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  g_window = &window;
  g_renderer = &renderer;
  std::printf("window %dx%d, %s\n", window.Width(), window.Height(), window.RendererName().c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
