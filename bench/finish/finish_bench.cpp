// What happens between runs, on the real boot scene and level, headless (no
// drawing, as the headless runner plays): the longest frame of the game-over
// panel's opening (drop, league animation, pop-in) and of its coin flight
// (claim to completion), in CPU time of the main thread; and the frames from
// the finish trigger to the first painted piece of the picture, which the
// flight time of 0.15 s sets (9 frames at 60 frames a second), with the
// longest frame of the painting (each piece is stored as it is painted).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/assets/scene_loader.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/path/path_follower.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/ui_system.h"
#include "framework/navigation/nav.h"
#include "framework/stats/player_data.h"
#include "game/boot/game_components.h"
#include "game/boot/game_test_support.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/digging/shovel_controller.h"
#include "game/finish/end_game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/screens/game_over_panel.h"
#include "game/screens/game_over_panel_params.h"
#include "tests/support/event_test_access.h"

using namespace game;

namespace {

constexpr float kFrame = 1.0f / 60;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The boot scene with its first level started, in a fresh store.
struct Game {
  engine::testing::TempDir dir;
  std::unique_ptr<engine::World> world;

  Game() {
    engine::Debug::SetConsoleOutput(false);
    RegisterGameComponents();
    game::testing_support::ResetGame();
    engine::PlayerPrefs::Open(dir.File("prefs.sqlite"));
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    engine::World::SetCurrent(world.get());
    engine::SceneLoader::Install(*world);
    engine::UiSystem::For(*world).SetDrawingEnabled(false);
    engine::Screen::SetSize(540, 1170);
    world->LoadScene("Boot");
    Until([] { return InGameController::Instance() && InGameController::Instance()->CurrentLevel(); }, 600);
    world->RunFrames(30, kFrame);
  }
  ~Game() {
    engine::PointerInput::Clear();
    world.reset();
    game::testing_support::ResetGame();
    engine::PlayerPrefs::Close();
  }
  // Frames until `done`, at most `limit`; the longest frame's CPU seconds.
  double Until(const std::function<bool()>& done, int limit) {
    double longest = 0;
    for (int i = 0; i < limit && !done(); ++i) {
      const double start = ThreadSeconds();
      world->Frame(kFrame);
      longest = std::max(longest, ThreadSeconds() - start);
    }
    return longest;
  }
  GameOverPanel* Panel() const {
    return dynamic_cast<GameOverPanel*>(VertexNavigation::Nav::Panel()->ActiveView());
  }
};

void ReportLongest(benchmark::State& state, const std::vector<double>& longest) {
  state.counters["longest_ms"] = *std::max_element(longest.begin(), longest.end()) * 1e3;
}

void BM_GameOverPanelOpening(benchmark::State& state) {
  Game game;
  std::vector<double> longest;
  for (auto _ : state) {
    VertexNavigation::Nav::Panel()->ChangePanel(std::make_shared<GameOverPanelParams>(true, 150, nullptr));
    const double frame = game.Until(
        [&] { return game.Panel() && game.Panel()->ClaimButton() && game.Panel()->ClaimButton()->Interactable(); },
        600);
    state.SetIterationTime(frame);
    longest.push_back(frame);
    VertexNavigation::Nav::Panel()->Close();
  }
  ReportLongest(state, longest);
}
BENCHMARK(BM_GameOverPanelOpening)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CoinFlight(benchmark::State& state) {
  Game game;
  std::vector<double> longest;
  for (auto _ : state) {
    bool completed = false;
    VertexNavigation::Nav::Panel()->ChangePanel(
        std::make_shared<GameOverPanelParams>(true, 150, [&completed] { completed = true; }));
    game.Until([&] { return game.Panel() && game.Panel()->ClaimButton()->Interactable(); }, 600);
    game.Panel()->OnClaimButtonClicked();
    const double frame = game.Until([&] { return completed; }, 600);
    state.SetIterationTime(frame);
    longest.push_back(frame);
    VertexNavigation::Nav::Panel()->Close();
  }
  ReportLongest(state, longest);
}
BENCHMARK(BM_CoinFlight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The runner is put a few metres before the finish with gold and diamonds
// thrown into the cart; frames are counted from the one whose physics step
// meets the finish trigger (frame 1) to the one that paints the first piece.
void BM_FinishTriggerToFirstPaintedPiece(benchmark::State& state) {
  int frames = 0;
  std::vector<double> longest;
  for (auto _ : state) {
    Game game;
    engine::PointerInput::Down(0, {270, 585});  // the first touch starts the run
    engine::PointerInput::Up(0, {270, 585});
    game.world->RunFrames(2, kFrame);
    std::vector<ObstacleBehaviour*> all, items;
    InGameController::Instance()->CurrentLevel()->GetGameObject()->CollectInChildren(all, false);
    for (auto* o : all)
      if (!o->isFailObject && o->Item.ItemType != ItemType::Tech && o->ItemTransform() && items.size() < 6)
        items.push_back(o);
    // Thrown as the shovel throws them, without the touch that would start
    // another soil ball.
    engine::EventTestAccess::Raise(ShovelController::SendItemsToCart, items);
    auto* follower = PlayerBehaviour::Instance()->GetComponentInParent<engine::PathFollower>();
    follower->SetDistance(follower->Length() - 6.0f);
    bool triggered = false;
    auto finish = PlayerBehaviour::FinishReached.Subscribe([&] { triggered = true; });
    game.Until([&] { return triggered; }, 600);
    EndGameController* picture = EndGameController::Instance();
    frames = 1;
    while (picture->PiecesData()[0] != '1' && frames < 600) {
      game.world->Frame(kFrame);
      ++frames;
    }
    state.SetIterationTime(frames * kFrame);
    auto* level = dynamic_cast<DhLevelBehaviour*>(InGameController::Instance()->CurrentLevel());
    longest.push_back(game.Until([&] { return level->IsCompleted(); }, 600));
  }
  state.counters["frames"] = frames;
  ReportLongest(state, longest);
}
BENCHMARK(BM_FinishTriggerToFirstPaintedPiece)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
