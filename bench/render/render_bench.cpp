// Offscreen frame cost with 1,000 primitive renderers and 200 UI quads, as a
// ratio to an empty frame measured in the same run: there is no GPU here, so
// only the ratio says anything (the software rasteriser's absolute times do
// not carry over to a phone).
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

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

// Times whole frames offscreen and prints how many times dearer a full scene is than an empty one.
// main opens the window and renderer and stores them in the globals before the benchmarks run,
// because Frame draws through g_renderer. The GL benchmarks share BuildCamera and Frame and differ
// in scene and UI load, while a third drives its own renderer over a null backend. RatioReporter
// collects the time per iteration by benchmark name, and main divides two of those entries at the
// end.
Window* g_window = nullptr;
Renderer* g_renderer = nullptr;

// The empty frame has this camera and light too, so their cost sits on both sides of the ratio.
void BuildCamera(World& world) {
  GameObject* cam = world.CreateGameObject("Camera");
  cam->GetTransform()->SetPosition({0, 12, -30});
  cam->GetTransform()->SetEulerAngles({20, 0, 0});
  cam->AddComponent<Camera>()->SetClearFlags(CameraClearFlags::SolidColor);
  world.CreateGameObject("Sun")->AddComponent<Light>();
}

void AddUi(World& world, int count) {
  for (int i = 0; i < count; ++i) {
    UiQuad q;
    // A grid of 40-unit squares, ten to a row: i = 37 starts at (350, 165). With 200 quads the
    // last one ends at (490, 1085), inside the 540 x 1170 window.
    float x = static_cast<float>((i % 10) * 50), y = static_cast<float>((i / 10) * 55);
    q.position[0] = {x, y};
    q.position[1] = {x, y + 40};
    q.position[2] = {x + 40, y + 40};
    q.position[3] = {x + 40, y};
    q.color = {1, 1, 1, 0.8f};
    world.Get<UiDrawList>().Add(q);
  }
}

// The quads are added on each call, after the world's update and before Render, so they are in the
// list when it draws. glFinish blocks until the GL work is complete; without it the timer could
// stop with drawing still pending.
void Frame(World& world, int uiQuads) {
  world.Frame(1.0f / 60);
  AddUi(world, uiQuads);
  g_renderer->Render(world);
  glFinish();  // the rasteriser's work belongs to the frame
}

void BM_EmptyFrame(benchmark::State& state) {
  World world;
  BuildCamera(world);
  for (auto _ : state) Frame(world, 0);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

void BM_Frame1000Primitives200Ui(benchmark::State& state) {
  World world;
  BuildCamera(world);
  // Cube is listed twice, so i % 4 gives 500 cubes, 250 spheres and 250 cylinders.
  const char* kinds[] = {"Cube", "Sphere", "Cylinder", "Cube"};
  std::vector<std::shared_ptr<Material>> materials;
  for (int i = 0; i < 8; ++i) materials.push_back(Material::Create({0.2f + 0.1f * i, 0.5f, 0.3f, 1}));
  // The ninth material: i % 9 == 8 selects it, which makes 111 of the 1,000 objects transparent.
  materials.push_back(Material::Create({1, 1, 1, 0.5f}));  // some transparent ones to sort
  for (int i = 0; i < 1000; ++i) {
    GameObject* go = world.CreateGameObject("p");
    // 25 columns by 40 rows, 1.6 apart: x runs from -20 to 18.4 and z from 0 to 62.4.
    go->GetTransform()->SetPosition({static_cast<float>(i % 25) * 1.6f - 20, 0, static_cast<float>(i / 25) * 1.6f});
    go->AddComponent<MeshFilter>(Mesh::Shared(kinds[i % 4]));
    go->AddComponent<MeshRenderer>(materials[static_cast<std::size_t>(i) % materials.size()]);
  }
  for (auto _ : state) Frame(world, 200);
}
BENCHMARK(BM_Frame1000Primitives200Ui)->Unit(benchmark::kMillisecond);

// The same scene through the null backend: the engine's own share of the
// frame (gathering, sorting, building the UI list), without any GL work.
void BM_Frame1000Primitives200Ui_NullBackend(benchmark::State& state) {
  World world;
  BuildCamera(world);
  for (int i = 0; i < 1000; ++i) {
    GameObject* go = world.CreateGameObject("p");
    go->GetTransform()->SetPosition({static_cast<float>(i % 25) * 1.6f - 20, 0, static_cast<float>(i / 25) * 1.6f});
    go->AddComponent<MeshFilter>(Mesh::Shared("Cube"));
    go->AddComponent<MeshRenderer>(Material::Create({1, 1, 1, i % 9 == 0 ? 0.5f : 1.0f}));
  }
  // A local renderer, so g_renderer stays as it is for the other benchmarks. The loop repeats the
  // steps of Frame by hand because Frame would draw through g_renderer and call glFinish.
  Renderer null(std::make_unique<NullBackend>());
  for (auto _ : state) {
    world.Frame(1.0f / 60);
    AddUi(world, 200);
    null.Render(world);
  }
}
BENCHMARK(BM_Frame1000Primitives200Ui_NullBackend)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> perIteration;
  void ReportRuns(const std::vector<Run>& runs) override {
    // Aggregate rows such as means are skipped, and the iteration check prevents a division by
    // zero. A later run with the same name overwrites the earlier value.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        perIteration[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    // The base class still prints the usual table.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Has to come before window.Open; the final 1 replaces a value already set in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Window window;
  Window::Options options;
  options.width = 540;
  options.height = 1170;
  std::string error;
  if (!window.Open(options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  Renderer renderer(std::make_unique<GlesBackend>());
  if (!renderer.Initialize(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  g_window = &window;
  g_renderer = &renderer;
  std::printf("context: %s, %dx%d\n", window.RendererName().c_str(), window.Width(), window.Height());

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto empty = reporter.perIteration.find("BM_EmptyFrame");
  auto full = reporter.perIteration.find("BM_Frame1000Primitives200Ui");
  // Either entry can be absent, for instance when a benchmark filter leaves one out, and then no
  // ratio is printed. Both times are in the same unit, which cancels: 40 ms over 2 ms prints 20.0.
  if (empty != reporter.perIteration.end() && full != reporter.perIteration.end() && empty->second > 0)
    std::printf("frame cost ratio (1000 primitives + 200 UI quads / empty): %.1f\n", full->second / empty->second);
  benchmark::Shutdown();
  return 0;
}
