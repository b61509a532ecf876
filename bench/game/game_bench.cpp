// The game played headless by the bot, as `deephaul --headless --autoplay`
// plays it: the real boot scene and level scenes on the manual clock.
//
// BM_LevelFrames: one iteration is one level, from the frame after the last
// one ended to the frame this one ends (the loading panel, the build of the
// level, the run, the throws, the finish and the game-over panel). Each
// frame is timed on the thread's CPU clock: the mean over all of them, the
// mean over the frames of the run itself, and the worst frame, with the
// worst of the two frames that build a level and start it, and of those that
// burst the ball into the cart. Goal: 1 ms mean. The first level is played
// before the timed ones; its build's worst frame is first_load_worst_us, and
// its worst frame of all first_worst_us, so that worst_us and first_worst_us
// together are the longest frame of a run from boot (goal: 8 ms).
//
// BM_PhysicsStepDuringLevel: the physics step's cost over a level's run and
// at its busiest second.
//
// BM_HundredLevels: resident memory and the heap in use after level 1, 10,
// 50 and 100, and the peak; memory that grows from level 10 to level 100 is a
// leak.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_components.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/physics/physics_scene.h"
#include "engine/platform/player_prefs.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_system.h"
#include "game/boot/game_components.h"
#include "game/boot/game_test_support.h"
#include "game/debug/bot_player.h"
#include "game/digging/shovel_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"

namespace {

constexpr float kDt = 1.0f / 60;
// A level that has not ended after this many frames (five minutes of game
// time) is stuck, not slow.
constexpr long kMostFramesPerLevel = 60L * 300;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// VmRSS or VmHWM of this process, in MiB.
double StatusMiB(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atof(line + n + 1);
  std::fclose(f);
  return kb / 1024.0;
}

// Bytes the allocator has handed out and not had back, in MiB: a leak shows
// here long before the resident size moves.
double HeapInUseMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// The game's process, in the order deephaul's main sets it up, with a
// preference store of its own.
class Game {
 public:
  Game() {
    static const bool registered = [] {
      engine::Debug::SetConsoleLevel(engine::LogType::Warning);
      engine::RegisterRenderComponents();
      engine::RegisterAnimComponents();
      engine::RegisterUiComponents();
      game::RegisterGameComponents();
      return true;
    }();
    (void)registered;
    game::testing_support::ResetGame();
    engine::Random::InitState(1);
    const char* tmp = std::getenv("TMPDIR");
    _dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("dh-bench-game-" + std::to_string(::getpid()));
    std::filesystem::create_directories(_dir);
    std::filesystem::remove(_dir / "prefs.sqlite");
    engine::PlayerPrefs::Open((_dir / "prefs.sqlite").string());
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    engine::World::SetCurrent(world.get());
    engine::SceneLoader::Install(*world);
    engine::UiSystem::For(*world).SetDrawingEnabled(false);
    _ended = game::InGameController::GameEnded.Add([this](bool) { ++levelsEnded; });
    _burst = game::ShovelController::SendItemsToCart.Add(
        [this](const std::vector<game::ObstacleBehaviour*>&) { burstThisFrame = true; });
    ok = world->LoadScene("Boot");
    if (ok) world->CreateGameObject("_Bot")->AddComponent<game::BotPlayer>();
  }
  ~Game() {
    game::InGameController::GameEnded.Remove(_ended);
    game::ShovelController::SendItemsToCart.Remove(_burst);
    world->Quit();
    world.reset();
    game::testing_support::ResetGame();
    engine::PlayerPrefs::Close();
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }

  game::LevelBehaviour* Level() const {
    auto* controller = game::InGameController::Instance();
    return controller ? controller->CurrentLevel() : nullptr;
  }
  bool Playing() const {
    auto* level = dynamic_cast<game::DhLevelBehaviour*>(Level());
    return level && !level->IsCompleted();
  }

  std::unique_ptr<engine::World> world;
  bool ok = false;
  int levelsEnded = 0;
  bool burstThisFrame = false;

 private:
  std::filesystem::path _dir;
  engine::EventToken _ended = 0, _burst = 0;
};

struct FrameStats {
  long frames = 0, playFrames = 0;
  double total = 0, play = 0, worst = 0, worstLoad = 0, worstBurst = 0;

  void Add(double seconds, bool playing, bool loaded, bool burst) {
    ++frames;
    total += seconds;
    if (playing) {
      ++playFrames;
      play += seconds;
    }
    worst = std::max(worst, seconds);
    if (loaded) worstLoad = std::max(worstLoad, seconds);
    if (burst) worstBurst = std::max(worstBurst, seconds);
  }
};

// Plays frames until one more level has ended; false when it does not.
bool PlayLevel(Game& g, FrameStats* stats) {
  const int target = g.levelsEnded + 1;
  long built = -10;  // the frame that built the level; the next one starts it
  for (long i = 0; i < kMostFramesPerLevel; ++i) {
    const game::LevelBehaviour* before = g.Level();
    g.burstThisFrame = false;
    const double start = ThreadCpuSeconds();
    g.world->Frame(kDt);
    const double spent = ThreadCpuSeconds() - start;
    if (g.Level() != before) built = i;
    if (stats) stats->Add(spent, g.Playing(), i - built <= 1, g.burstThisFrame);
    if (g.levelsEnded >= target) return true;
  }
  return false;
}

void BM_LevelFrames(benchmark::State& state) {
  Game g;
  if (!g.ok) return state.SkipWithError("the boot scene did not load");
  // The first level's end: what follows is the loop a player repeats. Its
  // build (the first, with nothing loaded yet) is reported on its own.
  FrameStats first;
  if (!PlayLevel(g, &first)) return state.SkipWithError("the first level never ended");
  FrameStats stats;
  for (auto _ : state)
    if (!PlayLevel(g, &stats)) return state.SkipWithError("a level never ended");
  const double us = 1e6;
  state.counters["frames"] = benchmark::Counter(static_cast<double>(stats.frames), benchmark::Counter::kAvgIterations);
  state.counters["mean_us"] = stats.total / static_cast<double>(stats.frames) * us;
  state.counters["run_mean_us"] = stats.playFrames ? stats.play / static_cast<double>(stats.playFrames) * us : 0;
  state.counters["worst_us"] = stats.worst * us;
  state.counters["load_worst_us"] = stats.worstLoad * us;
  state.counters["burst_worst_us"] = stats.worstBurst * us;
  state.counters["first_load_worst_us"] = first.worstLoad * us;
  state.counters["first_worst_us"] = first.worst * us;
}
BENCHMARK(BM_LevelFrames)->Iterations(3)->Unit(benchmark::kMillisecond);

// The physics step as the level's frames leave it: after each frame of a
// level, one more step is timed on the level's own scene (it runs the game's
// physics a little ahead, which the bot does not mind). step_mean_us is the
// mean over the level; step_busiest_us the mean over its busiest second.
void BM_PhysicsStepDuringLevel(benchmark::State& state) {
  Game g;
  if (!g.ok) return state.SkipWithError("the boot scene did not load");
  if (!PlayLevel(g, nullptr)) return state.SkipWithError("the first level never ended");
  std::vector<double> steps;
  for (auto _ : state) {
    const int target = g.levelsEnded + 1;
    for (long i = 0; i < kMostFramesPerLevel && g.levelsEnded < target; ++i) {
      g.world->Frame(kDt);
      engine::PhysicsScene* scene = engine::PhysicsScene::Find(*g.world);
      if (!scene || !g.Playing()) continue;
      const double start = ThreadCpuSeconds();
      scene->Step(g.world->TimeState().fixedDeltaTime);
      steps.push_back(ThreadCpuSeconds() - start);
    }
  }
  if (steps.empty()) return state.SkipWithError("no step was timed");
  double total = 0, busiest = 0, window = 0;
  const std::size_t second = 60;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    total += steps[i];
    window += steps[i];
    if (i >= second) window -= steps[i - second];
    if (i + 1 >= second) busiest = std::max(busiest, window / static_cast<double>(second));
  }
  state.counters["steps"] = static_cast<double>(steps.size());
  state.counters["step_mean_us"] = total / static_cast<double>(steps.size()) * 1e6;
  state.counters["step_busiest_us"] = busiest * 1e6;
}
BENCHMARK(BM_PhysicsStepDuringLevel)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HundredLevels(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Game g;
    if (!g.ok) return state.SkipWithError("the boot scene did not load");
    for (int level = 1; level <= levels; ++level) {
      if (!PlayLevel(g, nullptr)) return state.SkipWithError("a level never ended");
      if (level == 1 || level == 10 || level == 50 || level == levels) {
        state.counters["rss_" + std::to_string(level) + "_MiB"] = StatusMiB("VmRSS");
        state.counters["heap_" + std::to_string(level) + "_MiB"] = HeapInUseMiB();
      }
    }
    state.counters["peak_MiB"] = StatusMiB("VmHWM");
  }
}
BENCHMARK(BM_HundredLevels)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
