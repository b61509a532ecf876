// A real level drawn offscreen by the real renderer (540 x 1170, a phone's
// shape): the boot scene, the bot playing, and what the GLES backend sent to
// the driver in a frame mid-run and in a frame of the game-over panel (draw
// calls, program and texture binds, state changes, uniform uploads, and
// `skipped`: the calls the state cache kept back because the value was in
// place), plus the CPU time of the renderer's work.
//
// The software rasteriser's own time says nothing about a phone's GPU, so the
// frame is timed on the thread's CPU clock without waiting for the GPU
// (`render_cpu_us`: gathering, culling, sorting and issuing the calls; on
// the software rasteriser most of it is the driver's vertex processing, which
// the _NullBackend runs leave out), and on the wall clock with glFinish
// (`frame_wall_ms`, for comparison between runs of the same machine only).
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/anim/anim_components.h"
#include "engine/core/random.h"
#include "engine/render/gles_backend.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_components.h"
#include "engine/window/window.h"
#include "framework/navigation/nav.h"
#include "game/boot/game_test_support.h"
#include "game/debug/bot_player.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/screens/game_over_panel.h"

namespace {

constexpr int kWidth = 540, kHeight = 1170;
constexpr float kDt = 1.0f / 60;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Session {
  engine::Window window;
  std::unique_ptr<engine::Renderer> renderer;
  std::unique_ptr<engine::Renderer> nullRenderer = std::make_unique<engine::Renderer>(nullptr);
  engine::GlesBackend* backend = nullptr;
  std::unique_ptr<engine::World> world;
  std::filesystem::path dir;
  std::string failure;

  bool Playing() const {
    auto* controller = game::InGameController::Instance();
    auto* level = controller ? dynamic_cast<game::DhLevelBehaviour*>(controller->CurrentLevel()) : nullptr;
    return level && !level->IsCompleted();
  }
  static bool OnGameOverPanel() {
    auto* nav = VertexNavigation::Nav::Panel();
    return nav && dynamic_cast<game::GameOverPanel*>(nav->ActiveView()) != nullptr;
  }
  // Frames (not drawn) until `done`; false when it never comes.
  template <class F>
  bool FramesUntil(F done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) world->Frame(kDt);
    return done();
  }
};

Session* g_session = nullptr;

void DrawFrames(benchmark::State& state) {
  Session& s = *g_session;
  if (!s.failure.empty()) return state.SkipWithError(s.failure.c_str());
  double cpu = 0, wall = 0;
  long frames = 0;
  for (auto _ : state) {
    s.world->Frame(kDt);
    auto t0 = std::chrono::steady_clock::now();
    double c0 = ThreadCpuSeconds();
    s.renderer->Render(*s.world, kWidth, kHeight);
    cpu += ThreadCpuSeconds() - c0;
    glFinish();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++frames;
  }
  const engine::GlCounters& c = s.backend->LastFrameCounters();
  auto put = [&](const char* name, double v) { state.counters[name] = v; };
  put("draws", c.drawCalls);
  put("ui_draws", c.uiDraws);
  put("skipped", c.skipped);
  put("batches", s.renderer->LastFrame().batches);
  put("culled", s.renderer->LastFrame().culled);
  put("instanced_draws", c.instancedDraws);
  put("objects", c.instances);
  put("triangles", static_cast<double>(c.triangles));
  put("programs", c.programBinds);
  put("textures", c.textureBinds);
  put("states", c.stateChanges);
  put("uniforms", c.uniformUploads);
  put("lookups", c.uniformLookups);
  put("vaos", c.vertexArrayBinds);
  put("buffers", c.bufferUploads);
  put("gl_calls", c.Total());
  const engine::Renderer::Stats& r = s.renderer->LastFrame();
  put("opaque", r.opaque);
  put("transparent", r.transparent);
  put("ui_quads", r.uiQuads);
  put("render_cpu_us", frames ? cpu / static_cast<double>(frames) * 1e6 : 0);
  put("frame_wall_ms", frames ? wall / static_cast<double>(frames) * 1e3 : 0);
}

// The renderer's own share of the same frames (gathering, culling, sorting,
// batching) through the null backend, which records the draws and sends
// nothing: on the software rasteriser the GLES frame's CPU time is mostly its
// vertex processing, which a phone's GPU does.
void EngineOnlyFrames(benchmark::State& state) {
  Session& s = *g_session;
  if (!s.failure.empty()) return state.SkipWithError(s.failure.c_str());
  double cpu = 0;
  long frames = 0;
  for (auto _ : state) {
    s.world->Frame(kDt);
    double c0 = ThreadCpuSeconds();
    s.nullRenderer->Render(*s.world, kWidth, kHeight);
    cpu += ThreadCpuSeconds() - c0;
    ++frames;
  }
  state.counters["render_cpu_us"] = frames ? cpu / static_cast<double>(frames) * 1e6 : 0;
}

// Five seconds into the run: the trench, the trees, the items ahead.
void BM_MidLevelFrame(benchmark::State& state) {
  Session& s = *g_session;
  if (s.failure.empty() && !s.FramesUntil([&] { return s.Playing(); }, 60 * 60)) s.failure = "no level started";
  if (s.failure.empty()) s.world->RunFrames(300, kDt);
  DrawFrames(state);
}
BENCHMARK(BM_MidLevelFrame)->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_MidLevelFrame_NullBackend(benchmark::State& state) { EngineOnlyFrames(state); }
BENCHMARK(BM_MidLevelFrame_NullBackend)->Iterations(60)->Unit(benchmark::kMicrosecond);

// The game-over panel, a second after it came in, over the finished level.
void BM_GameOverFrame(benchmark::State& state) {
  Session& s = *g_session;
  if (s.failure.empty() && !s.FramesUntil(Session::OnGameOverPanel, 60 * 120)) s.failure = "no game-over panel";
  if (s.failure.empty()) s.world->RunFrames(60, kDt);
  DrawFrames(state);
}
BENCHMARK(BM_GameOverFrame)->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_GameOverFrame_NullBackend(benchmark::State& state) { EngineOnlyFrames(state); }
BENCHMARK(BM_GameOverFrame_NullBackend)->Iterations(60)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Session s;
  engine::Window::Options options;
  options.width = kWidth;
  options.height = kHeight;
  std::string error;
  if (!s.window.Open(options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  auto backend = std::make_unique<engine::GlesBackend>();
  s.backend = backend.get();
  s.renderer = std::make_unique<engine::Renderer>(std::move(backend));
  if (!s.renderer->Initialize(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("context: %s, %dx%d\n", s.window.RendererName().c_str(), kWidth, kHeight);

  engine::RegisterRenderComponents();
  engine::RegisterAnimComponents();
  engine::RegisterUiComponents();
  engine::Random::InitState(1);
  const char* tmp = std::getenv("TMPDIR");
  s.dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("dh-bench-level-render-" + std::to_string(::getpid()));
  std::filesystem::create_directories(s.dir);
  if (!game::testing_support::OpenGame((s.dir / "prefs.sqlite").string())) s.failure = "no preference store";
  if (s.failure.empty() && !(s.world = game::testing_support::BootOnManualClock(kWidth, kHeight)))
    s.failure = "the boot scene did not load";
  if (s.failure.empty()) s.world->CreateGameObject("_Bot")->AddComponent<game::BotPlayer>();
  g_session = &s;

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (s.world) s.world->Quit();
  game::testing_support::CloseGame(s.world);
  std::error_code ec;
  std::filesystem::remove_all(s.dir, ec);
  return 0;
}
