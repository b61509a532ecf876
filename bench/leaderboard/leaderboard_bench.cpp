// One frame of the league table's animation, headless: the rows moving and
// wrapping, the player's rank counting, the sequence's tweens, and (in the
// first variant) the UI draw list of the whole table filled as a rendered
// frame would. The table is the game's template with its real flags and a
// real stat store on a temporary file. Goal: 0.2 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_system.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/test_context.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"
#include "game/leaderboard/leaderboard_components.h"
#include "game/leaderboard/leaderboard_table_element.h"

namespace {

struct TableScene {
  std::filesystem::path dir;
  engine::World world;
  game::LeaderboardTableElement* table = nullptr;

  TableScene() {
    engine::Debug::SetConsoleOutput(false);
    dir = std::filesystem::temp_directory_path() / ("dh_leaderboard_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    engine::PlayerPrefs::Open((dir / "prefs.sqlite").string());
    vtx::testing::ResetFramework();
    vtx::PlayerStats::Initialize(vtx::PlayerData::Stats());
    engine::RegisterUiComponents();
    game::RegisterLeaderboardComponents();
    engine::Random::InitState(7);
    engine::Screen::SetSize(1080, 1920);
    engine::GameObject* canvas = world.CreateGameObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* go = engine::Resources::Instantiate(engine::Resources::Load("Leaderboard/LeaderboardTable"),
                                                            canvas->GetTransform(), &world);
    table = go->GetComponent<game::LeaderboardTableElement>();
    // Twenty places a level: the longest move (3 s of frames per opening).
    table->SetLeagueData({{"BENCH", 100000000, 20, 20}});
    vtx::PlayerData::Instance().SetLeaderboardLeagueIndex(0);
    vtx::PlayerData::Instance().SetLeaderboardPosition(100000000);
    world.RunFrames(2);
  }
  ~TableScene() {
    vtx::testing::ResetFramework();
    engine::PlayerPrefs::Close();
    std::filesystem::remove_all(dir);
  }

  bool done = true;
  int framesLeft = 0;
  void StartOpening() {
    table->Reset();
    table->UpdateLeaderboard();
    done = false;
    table->PlayUpdateAnimation([this] { done = true; });
  }
};

void RunTableFrames(benchmark::State& state, bool drawing) {
  TableScene scene;
  engine::UiSystem::For(scene.world).SetDrawingEnabled(drawing);
  int frames = 0;
  for (auto _ : state) {
    if (scene.done) {
      state.PauseTiming();
      scene.StartOpening();
      state.ResumeTiming();
    }
    scene.world.Frame(1.0f / 60);
    ++frames;
  }
  state.counters["frames"] = frames;
}

void BM_TableAnimationFrame(benchmark::State& state) { RunTableFrames(state, true); }
BENCHMARK(BM_TableAnimationFrame)->Unit(benchmark::kMicrosecond);

void BM_TableAnimationFrameNoDrawList(benchmark::State& state) { RunTableFrames(state, false); }
BENCHMARK(BM_TableAnimationFrameNoDrawList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
