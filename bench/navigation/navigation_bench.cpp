// The navigation managers' costs on the test scene: a panel change, one popup
// request drained, and a frame of the draining routine with 100 popups
// waiting. Each is measured with the frames it needs; BM_Frame is one frame
// of the same scene with nothing asked, to take away.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "framework/navigation/navigation_test_scene.h"
#include "framework/runtime/test_context.h"

using namespace VertexNavigation;

namespace {

constexpr float kFrame = 1.0f / 60;

struct Scene {
  std::unique_ptr<engine::World> world;
  PanelManager* panels = nullptr;
  PopupManager* popups = nullptr;

  Scene() {
    engine::Debug::SetConsoleOutput(false);
    navtest::RegisterTestViews();
    vtx::testing::ResetFramework();
    engine::Screen::SetSize(1125, 2436);
    world = std::make_unique<engine::World>();
    engine::Resources::InstantiateJson(navtest::NavigationSceneJson(), "navigation_bench", nullptr, world.get());
    panels = Nav::Panel();
    popups = Nav::Popup();
    world->Frame(kFrame);
    panels->Open("PanelA");
    world->RunFrames(10, kFrame);
  }
  ~Scene() {
    world.reset();
    vtx::testing::ResetFramework();
  }
};

void BM_Frame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.world->Frame(kFrame);
}
BENCHMARK(BM_Frame);

// ChangePanel closes the old panel at once; the new one opens a fixed-update
// interval later, inside the frame measured with it (two frames of 1/60 s).
void BM_ChangePanel(benchmark::State& state) {
  Scene scene;
  bool toB = true;
  for (auto _ : state) {
    scene.panels->ChangePanel(toB ? "PanelB" : "PanelA");
    scene.world->Frame(kFrame);
    scene.world->Frame(kFrame);
    toB = !toB;
  }
  if (scene.panels->ActiveView() == nullptr) state.SkipWithError("the panel did not open");
}
BENCHMARK(BM_ChangePanel);

// Register, then the frame at whose end the draining routine opens it.
void BM_PopupRequestDrained(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.popups->Register("PopupB", NavigationType::Queue);
    scene.world->Frame(kFrame);
    state.PauseTiming();
    if (scene.popups->ActiveView() == nullptr) state.SkipWithError("the popup did not open");
    scene.popups->CloseNow();
    scene.world->RunFrames(4, kFrame);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PopupRequestDrained);

// With the switch off, the routine looks at the front entry every frame.
void BM_DrainingFrameWith100Waiting(benchmark::State& state) {
  Scene scene;
  scene.popups->ShouldOpenPopup = false;
  for (int i = 0; i < 100; ++i)
    scene.popups->Register(i % 2 ? "PopupB" : "PopupC", i % 3 ? NavigationType::Queue : NavigationType::Stack);
  scene.world->RunFrames(3, kFrame);
  for (auto _ : state) scene.world->Frame(kFrame);
  if (scene.popups->WaitingList().Count() != 100) state.SkipWithError("the list changed");
}
BENCHMARK(BM_DrainingFrameWith100Waiting);

}  // namespace

BENCHMARK_MAIN();
