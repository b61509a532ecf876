// One physics step of a level's late game: a hundred items resting in the
// cart and forty obstacles along the track (kinematic item models with
// trigger boxes on a static ground), as they stand once the pile has settled.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_scene.h"
#include "engine/physics/rigidbody.h"

namespace {

using namespace engine;

GameObject* AddBox(World& world, Transform* parent, const char* name, Vector3 position, Vector3 size) {
  GameObject* go = world.CreateGameObject(name, parent);
  go->GetTransform()->SetLocalPosition(position);
  go->AddComponent<BoxCollider>()->SetSize(size);
  return go;
}

struct Level {
  World world;
  std::vector<Rigidbody*> items;

  Level() {
    Physics::ResetSettings();
    Random::InitState(5);
    AddBox(world, nullptr, "Ground", {0, -0.5f, 50}, {20, 1, 120});
    // The cart, off the track.
    GameObject* cart = world.CreateGameObject("Cart");
    cart->GetTransform()->SetPosition({0, 0.5f, -5});
    Transform* c = cart->GetTransform();
    AddBox(world, c, "Floor", {0, -0.25f, 0}, {3.6f, 0.5f, 2.6f});
    AddBox(world, c, "Left", {-1.65f, 0.75f, 0}, {0.3f, 1.5f, 2.6f});
    AddBox(world, c, "Right", {1.65f, 0.75f, 0}, {0.3f, 1.5f, 2.6f});
    AddBox(world, c, "Front", {0, 0.75f, -1.15f}, {3.6f, 1.5f, 0.3f});
    AddBox(world, c, "Back", {0, 0.75f, 1.15f}, {3.6f, 1.5f, 0.3f});
    for (int i = 0; i < 100; ++i) {
      int layer = i / 24, cell = i % 24;
      Vector3 p{-1.1f + 0.44f * static_cast<float>(cell % 6), 0.6f + 0.55f * static_cast<float>(layer),
                -0.66f + 0.44f * static_cast<float>(cell / 6)};
      GameObject* item = world.CreateGameObject("Item", c);
      item->GetTransform()->SetLocalPosition(p);
      item->GetTransform()->SetRotation(Quaternion::Euler(Random::Range(-30.0f, 30.0f), Random::Range(0.0f, 360.0f),
                                                          Random::Range(-30.0f, 30.0f)));
      items.push_back(item->AddComponent<Rigidbody>());
      item->AddComponent<BoxCollider>()->SetSize(
          {Random::Range(0.2f, 0.3f), Random::Range(0.15f, 0.25f), Random::Range(0.2f, 0.3f)});
    }
    // Obstacles: an item model under each, kinematic, its box a trigger
    // until the ball picks it up.
    for (int i = 0; i < 40; ++i) {
      GameObject* obstacle = world.CreateGameObject("Obstacle");
      obstacle->GetTransform()->SetPosition({static_cast<float>(i % 2 ? 2 : -2), 0, 5.0f + 2.5f * static_cast<float>(i)});
      GameObject* model = AddBox(world, obstacle->GetTransform(), "Model", {0, 0.3f, 0}, {0.5f, 0.5f, 0.5f});
      model->AddComponent<Rigidbody>()->SetIsKinematic(true);
      model->GetComponent<BoxCollider>()->SetIsTrigger(true);
    }
    // The pile settles; left to itself (no freezing) it takes a while to sleep,
    // and whether every item does within the wait hangs on the order the
    // solver meets the contacts in (`asleep` says how many did): the game
    // freezes each item once it is slow (BM_StepFrozenPileAnd40Obstacles).
    for (int i = 0; i < 60 * 30 && !Asleep(); ++i) world.Frame(1.0f / 60);
  }
  bool Asleep() const {
    for (Rigidbody* rb : items)
      if (!rb->IsSleeping()) return false;
    return true;
  }
};

void BM_StepRestingPileAnd40Obstacles(benchmark::State& state) {
  Level level;
  PhysicsScene& scene = PhysicsScene::For(level.world);
  int asleep = 0;
  for (Rigidbody* rb : level.items) asleep += rb->IsSleeping();
  for (auto _ : state) scene.Step(0.02f);
  int after = 0;
  for (Rigidbody* rb : level.items) after += rb->IsSleeping();
  state.counters["asleep"] = asleep;
  state.counters["asleep_after"] = after;
  state.counters["objects"] = scene.ObjectCount();
}
BENCHMARK(BM_StepRestingPileAnd40Obstacles)->Unit(benchmark::kMicrosecond);

// The same pile after the game froze each item (kinematic once at rest).
void BM_StepFrozenPileAnd40Obstacles(benchmark::State& state) {
  Level level;
  for (Rigidbody* rb : level.items) rb->SetIsKinematic(true);
  PhysicsScene& scene = PhysicsScene::For(level.world);
  scene.Step(0.02f);
  for (auto _ : state) scene.Step(0.02f);
}
BENCHMARK(BM_StepFrozenPileAnd40Obstacles)->Unit(benchmark::kMicrosecond);

// The worst case of a settled pile: every item awake (just landed, or woken
// by a new item), none moving much.
void BM_StepAwakePileAnd40Obstacles(benchmark::State& state) {
  Level level;
  PhysicsScene& scene = PhysicsScene::For(level.world);
  for (auto _ : state) {
    state.PauseTiming();
    for (Rigidbody* rb : level.items) rb->WakeUp();
    state.ResumeTiming();
    scene.Step(0.02f);
  }
}
BENCHMARK(BM_StepAwakePileAnd40Obstacles)->Unit(benchmark::kMicrosecond);

// One ray cast down onto the ground among the pile and the obstacles, as the
// shovel and the bot cast several each frame between steps.
void BM_RaycastAmongPileAnd40Obstacles(benchmark::State& state) {
  Level level;
  PhysicsScene& scene = PhysicsScene::For(level.world);
  scene.Step(0.02f);
  RaycastHit hit;
  int hits = 0;
  for (auto _ : state) hits += Physics::Raycast({0.5f, 5, 20}, Vector3::Down(), hit, 20.0f);
  state.counters["hits"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RaycastAmongPileAnd40Obstacles)->Unit(benchmark::kMicrosecond);

// A world's simulation made and gone, as the first collider of a level's
// build makes it: Bullet's pools come with it.
void BM_CreateScene(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    auto scene = std::make_unique<PhysicsScene>(world);
    benchmark::DoNotOptimize(scene.get());
  }
}
BENCHMARK(BM_CreateScene)->Unit(benchmark::kMicrosecond);

}  // namespace
