// Two worlds side by side (the game and the model viewer, a test and its
// fixture), each with the engine's subsystems and the framework's state of
// its own: tweens, UI, physics, the stat store's values, a keyed routine and
// the navigation managers. One ends while the other goes on, and nothing of
// the one that ended is left (the sanitizer build checks the leaks).
#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/physics/physics_scene.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/render/ui_draw_list.h"
#include "engine/routine/routine.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/ui_system.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/navigation_test_scene.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/test_context.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"

namespace {

namespace navtest = VertexNavigation::navtest;
using VertexNavigation::Nav;

constexpr float kFrame = 1.0f / 60;
constexpr const char* kTicker = "ticker";

engine::Routine Tick(int* ticks) {
  for (;;) {
    ++*ticks;
    co_yield nullptr;
  }
}

// A world with the navigation scene (its canvases draw), one panel open, a
// tween moving an object along x to `to` in one second, a ball falling from
// y = 10, the stat store open with `coins`, and a keyed routine counting its
// frames.
struct WorldRun {
  WorldRun(float to, int coins, const char* panel) : world(std::make_unique<engine::World>(engine::World::ClockMode::Manual)) {
    engine::World::CurrentScope scope(*world);
    scene = engine::Resources::InstantiateJson(navtest::NavigationSceneJson(), "worlds_test", nullptr, world.get());
    mover = world->CreateGameObject("Mover");
    engine::TweenMoveX(mover->GetTransform(), to, 1.0f);
    ball = world->CreateGameObject("Ball");
    ball->GetTransform()->SetPosition({0, 10, 0});
    ball->AddComponent<engine::Rigidbody>();
    ball->AddComponent<engine::SphereCollider>()->SetRadius(0.5f);
    vtx::PlayerStats::Initialize(vtx::PlayerData::Stats());
    vtx::PlayerData::Instance().SetCurrencyAmount(coins);
    vtx::CoroutineController::StartCoroutine(Tick(&ticks), kTicker);
    world->Frame(kFrame);
    Nav::Panel()->Open(panel);
  }
  void Frames(int count) {
    engine::World::CurrentScope scope(*world);
    for (int i = 0; i < count; ++i) world->Frame(kFrame);
  }
  // What the framework's static faces answer in this world.
  template <class F>
  auto In(F&& f) {
    engine::World::CurrentScope scope(*world);
    return f();
  }
  std::string OpenPanel() {
    return In([] {
      auto* view = Nav::Panel() ? Nav::Panel()->ActiveView() : nullptr;
      return view ? view->ContentType : std::string();
    });
  }
  int Coins() {
    return In([] { return vtx::PlayerData::Instance().CurrencyAmount(); });
  }
  bool Ticking() {
    return In([] { return vtx::CoroutineController::IsCoroutineRunning(kTicker); });
  }
  float X() const { return mover->GetTransform()->Position().x; }
  float Height() const { return ball->GetTransform()->Position().y; }
  std::size_t Quads() { return world->Get<engine::UiDrawList>().Size(); }

  std::unique_ptr<engine::World> world;
  engine::GameObject* scene = nullptr;
  engine::GameObject* mover = nullptr;
  engine::GameObject* ball = nullptr;
  int ticks = 0;
};

class WorldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetConsoleOutput(std::getenv("DH_TEST_LOG") != nullptr);
    navtest::RegisterTestViews();
    engine::Screen::SetSize(1125, 2436);
    ASSERT_TRUE(engine::PlayerPrefs::Open(dir.File("prefs.sqlite")));
    engine::World::SetCurrent(nullptr);
  }
  void TearDown() override {
    engine::World::SetCurrent(nullptr);
    vtx::testing::ResetFramework();
    engine::PlayerPrefs::Close();
    engine::Debug::SetConsoleOutput(true);
  }
  engine::testing::TempDir dir;
};

TEST_F(WorldsTest, TwoWorldsRunSideBySideAndOneEndsWhileTheOtherGoesOn) {
  WorldRun game(10, 100, "PanelA"), viewer(-10, 250, "PanelB");
  ASSERT_NE(game.scene, nullptr);
  ASSERT_NE(viewer.scene, nullptr);
  for (int i = 0; i < 30; ++i) {
    game.Frames(1);
    viewer.Frames(1);
  }
  // The engine's subsystems: each world moved, fell and drew on its own.
  EXPECT_NE(&game.world->Get<engine::TweenManager>(), &viewer.world->Get<engine::TweenManager>());
  EXPECT_NE(&game.world->Get<engine::UiSystem>(), &viewer.world->Get<engine::UiSystem>());
  EXPECT_NE(&game.world->Get<engine::PhysicsScene>(), &viewer.world->Get<engine::PhysicsScene>());
  EXPECT_NEAR(game.X(), -viewer.X(), 1e-4f);
  EXPECT_GT(game.X(), 2.0f);
  EXPECT_LT(game.X(), 10.0f);
  EXPECT_NEAR(game.Height(), viewer.Height(), 1e-4f);
  EXPECT_LT(viewer.Height(), 10.0f);
  EXPECT_GT(game.Quads(), 0u);
  EXPECT_GT(viewer.Quads(), 0u);
  // The framework's: the stat store's values, the keyed routine (the same
  // key taken in both) and the navigation managers are each world's.
  EXPECT_EQ(game.Coins(), 100);
  EXPECT_EQ(viewer.Coins(), 250);
  EXPECT_EQ(game.ticks, viewer.ticks);
  EXPECT_GE(game.ticks, 30);
  EXPECT_TRUE(game.Ticking());
  EXPECT_TRUE(viewer.Ticking());
  EXPECT_NE(game.In([] { return Nav::Panel(); }), viewer.In([] { return Nav::Panel(); }));
  EXPECT_EQ(game.OpenPanel(), "PanelA");
  EXPECT_EQ(viewer.OpenPanel(), "PanelB");
  game.In([] { vtx::PlayerData::Instance().SetCurrencyAmount(5); });
  EXPECT_EQ(viewer.Coins(), 250) << "a write in one world is not the other's";

  const float fallen = viewer.Height();
  const int ticked = viewer.ticks;
  game.world.reset();  // its subsystems and its context go with it
  viewer.Frames(60);
  EXPECT_FLOAT_EQ(viewer.X(), -10.0f) << "the other world's tween ran to its end";
  EXPECT_LT(viewer.Height(), fallen) << "its ball kept falling";
  EXPECT_GT(viewer.Quads(), 0u) << "its UI kept drawing";
  EXPECT_EQ(viewer.ticks, ticked + 60) << "its keyed routine kept running";
  EXPECT_TRUE(viewer.Ticking());
  EXPECT_EQ(viewer.Coins(), 250);
  EXPECT_EQ(viewer.OpenPanel(), "PanelB");
  viewer.In([] { Nav::Panel()->ChangePanel("PanelA"); });
  viewer.Frames(3);
  EXPECT_EQ(viewer.OpenPanel(), "PanelA") << "its navigation still answers";

  // A world made now starts with nothing of the one that ended.
  engine::World fresh(engine::World::ClockMode::Manual);
  engine::World::CurrentScope scope(fresh);
  EXPECT_EQ(fresh.Find<engine::TweenManager>(), nullptr);
  EXPECT_EQ(fresh.Find<engine::UiSystem>(), nullptr);
  EXPECT_EQ(fresh.Find<engine::PhysicsScene>(), nullptr);
  EXPECT_FALSE(vtx::CoroutineController::IsCoroutineRunning(kTicker));
  EXPECT_FALSE(vtx::PlayerStats::HasStat(vtx::PlayerData::StatKeys::CurrencyAmount)) << "no store opened in this world";
  EXPECT_EQ(Nav::Panel(), nullptr);
}

}  // namespace
