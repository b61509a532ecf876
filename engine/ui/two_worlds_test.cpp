// Two worlds in one process (the game and the model viewer, a test and its
// fixture): each has its own tweens, UI, draw list and physics, they run side
// by side, and one can end while the other goes on.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/physics/physics_scene.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/ui_draw_list.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_test_support.h"

using namespace engine;

namespace {

// A world with a tween moving an object along x to `to` in one second, a ball
// falling from y = 10 and a canvas of `images` images.
struct TwoWorldsScene {
  TwoWorldsScene(float to, int images) : world(std::make_unique<World>()) {
    World::CurrentScope scope(*world);
    mover = world->CreateGameObject("Mover");
    TweenMoveX(mover->GetTransform(), to, 1.0f);
    ball = world->CreateGameObject("Ball");
    ball->GetTransform()->SetPosition({0, 10, 0});
    ball->AddComponent<Rigidbody>();
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    GameObject* canvasObject = world->CreateGameObject("Canvas");
    canvasObject->AddComponent<Canvas>();
    for (int i = 0; i < images; ++i) {
      GameObject* go = world->CreateGameObject("Image", canvasObject->GetTransform());
      go->AddComponent<Image>();
      engine::testing::Place(go, {});
    }
  }
  void Frames(int count) {
    World::CurrentScope scope(*world);
    for (int i = 0; i < count; ++i) world->Frame(1.0f / 60);
  }
  float X() const { return mover->GetTransform()->Position().x; }
  float Height() const { return ball->GetTransform()->Position().y; }
  std::size_t Quads() { return world->Get<UiDrawList>().Size(); }

  std::unique_ptr<World> world;
  GameObject* mover = nullptr;
  GameObject* ball = nullptr;
};

class TwoWorldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(1125, 2436);
    World::SetCurrent(nullptr);
  }
  void TearDown() override { World::SetCurrent(nullptr); }
};

TEST_F(TwoWorldsTest, EachWorldHasItsOwnSubsystems) {
  TwoWorldsScene game(10, 1), viewer(-10, 3);
  World& a = *game.world;
  World& b = *viewer.world;
  EXPECT_NE(&a.Get<TweenManager>(), &b.Get<TweenManager>());
  EXPECT_NE(&a.Get<UiSystem>(), &b.Get<UiSystem>());
  EXPECT_NE(&a.Get<PhysicsScene>(), &b.Get<PhysicsScene>());
  EXPECT_NE(&a.Get<UiDrawList>(), &b.Get<UiDrawList>());
  // The old faces reach the same objects.
  EXPECT_EQ(&TweenManager::For(a), &a.Get<TweenManager>());
  EXPECT_EQ(UiSystem::Find(b), &b.Get<UiSystem>());
  EXPECT_EQ(PhysicsScene::Find(a), &a.Get<PhysicsScene>());
  EXPECT_EQ(&a.Get<UiSystem>().DrawList(), &a.Get<UiDrawList>());
  EXPECT_EQ(a.Get<TweenManager>().ActiveCount(), 1);
  EXPECT_EQ(b.Get<TweenManager>().ActiveCount(), 1);
}

TEST_F(TwoWorldsTest, AFrameOfOneWorldMovesNothingOfTheOther) {
  TwoWorldsScene game(10, 1), viewer(-10, 3);
  viewer.Frames(20);
  EXPECT_LT(viewer.X(), -1.0f);
  EXPECT_LT(viewer.Height(), 10.0f);
  EXPECT_EQ(viewer.Quads(), 3u);
  EXPECT_EQ(viewer.world->Get<PhysicsScene>().ObjectCount(), 1);
  EXPECT_EQ(game.X(), 0.0f) << "the other world's tweens did not advance";
  EXPECT_EQ(game.Height(), 10.0f) << "nor did its physics";
  EXPECT_EQ(game.Quads(), 0u) << "nor did its UI draw";
  game.Frames(20);
  EXPECT_NEAR(game.X(), -viewer.X(), 1e-4f);
  EXPECT_NEAR(game.Height(), viewer.Height(), 1e-4f);
  EXPECT_EQ(game.Quads(), 1u);
  EXPECT_EQ(viewer.Quads(), 3u);
}

TEST_F(TwoWorldsTest, SideBySideAndOneEndsWhileTheOtherGoesOn) {
  TwoWorldsScene game(10, 1), viewer(-10, 3);
  for (int i = 0; i < 30; ++i) {
    game.Frames(1);
    viewer.Frames(1);
  }
  EXPECT_NEAR(game.X(), -viewer.X(), 1e-4f);
  EXPECT_GT(game.X(), 2.0f);
  EXPECT_LT(game.X(), 10.0f);
  const float fallen = viewer.Height();
  EXPECT_LT(fallen, 10.0f);

  game.world.reset();  // its tweens, UI and physics go with it
  viewer.Frames(60);
  EXPECT_FLOAT_EQ(viewer.X(), -10.0f) << "the other world's tween ran to its end";
  EXPECT_LT(viewer.Height(), fallen) << "its ball kept falling";
  EXPECT_EQ(viewer.Quads(), 3u) << "its UI kept drawing";
  EXPECT_EQ(viewer.world->Get<TweenManager>().ActiveCount(), 0);

  // A world made now starts with nothing of the one that ended.
  World fresh;
  EXPECT_EQ(fresh.Find<TweenManager>(), nullptr);
  EXPECT_EQ(fresh.Find<UiSystem>(), nullptr);
  EXPECT_EQ(PhysicsScene::Find(fresh), nullptr);
  EXPECT_EQ(fresh.Find<UiDrawList>(), nullptr);
}

}  // namespace
