// The cart's pile: a hundred items dropped into a cart-shaped container
// settle under physics, stay inside it, and settle the same way every time
// for the same seed. Resting items are frozen one by one, as the game does:
// a pile of a hundred boxes left to itself keeps a few of them creeping for
// many seconds, and one of them keeps the whole pile awake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

using namespace engine;

namespace {

// Inside of the cart: x in [-1.5, 1.5], z in [-1, 1], floor at y = 0.
constexpr float kHalfWidth = 1.5f, kHalfDepth = 1.0f;
constexpr int kItems = 100;
constexpr float kCalmSeconds = 1.0f;

void AddBox(World& world, Transform* parent, const char* name, Vector3 position, Vector3 size) {
  GameObject* go = world.CreateGameObject(name, parent);
  go->GetTransform()->SetLocalPosition(position);
  go->AddComponent<BoxCollider>()->SetSize(size);
}

struct Pile {
  std::vector<Vector3> positions;
  std::vector<Quaternion> rotations;
  float restedAfter = -1;  // seconds of game time until every item was frozen; -1: not within 10 s
  int outside = 0;
};

Pile DropPile(std::uint32_t seed) {
  World world;
  Random::InitState(seed);
  GameObject* cart = world.CreateGameObject("Cart");
  Transform* c = cart->GetTransform();
  AddBox(world, c, "Floor", {0, -0.25f, 0}, {3.6f, 0.5f, 2.6f});
  AddBox(world, c, "Left", {-kHalfWidth - 0.15f, 0.75f, 0}, {0.3f, 1.5f, 2.6f});
  AddBox(world, c, "Right", {kHalfWidth + 0.15f, 0.75f, 0}, {0.3f, 1.5f, 2.6f});
  AddBox(world, c, "Front", {0, 0.75f, -kHalfDepth - 0.15f}, {3.6f, 1.5f, 0.3f});
  AddBox(world, c, "Back", {0, 0.75f, kHalfDepth + 0.15f}, {3.6f, 1.5f, 0.3f});

  // Five layers of a 6 x 4 grid above the cart, each item a little off its
  // place and turned at random, as thrown items arrive.
  std::vector<Rigidbody*> items;
  for (int i = 0; i < kItems; ++i) {
    int layer = i / 24, cell = i % 24;
    Vector3 p{-1.1f + 0.44f * static_cast<float>(cell % 6), 0.6f + 0.55f * static_cast<float>(layer),
              -0.66f + 0.44f * static_cast<float>(cell / 6)};
    p += Vector3{Random::Range(-0.05f, 0.05f), 0, Random::Range(-0.05f, 0.05f)};
    GameObject* item = world.CreateGameObject("Item");
    item->GetTransform()->SetPosition(p);
    item->GetTransform()->SetRotation(
        Quaternion::Euler(Random::Range(-30.0f, 30.0f), Random::Range(0.0f, 360.0f), Random::Range(-30.0f, 30.0f)));
    auto* rb = item->AddComponent<Rigidbody>();
    rb->SetMass(Random::Range(0.5f, 2.0f));
    item->AddComponent<BoxCollider>()->SetSize(
        {Random::Range(0.2f, 0.3f), Random::Range(0.15f, 0.25f), Random::Range(0.2f, 0.3f)});
    rb->AddForce({0, -1, 0}, ForceMode::VelocityChange);
    items.push_back(rb);
  }

  // The game's rule for items in the cart: one that has stayed slower than
  // 0.1 for a while is frozen (made kinematic), so the rest of the pile
  // settles on it. The pile is at rest once every item is frozen.
  Pile pile;
  std::vector<float> calmSince(items.size(), -1);
  int frozen = 0;
  for (int frame = 1; frame <= 60 * 10 && frozen < kItems; ++frame) {
    world.Frame(1.0f / 60);
    const float now = static_cast<float>(world.TimeState().time);
    for (std::size_t i = 0; i < items.size(); ++i) {
      Rigidbody* rb = items[i];
      if (rb->IsKinematic()) continue;
      if (rb->Velocity().Magnitude() >= 0.1f) {
        calmSince[i] = -1;
        continue;
      }
      if (calmSince[i] < 0) calmSince[i] = now;
      if (now - calmSince[i] >= kCalmSeconds) {
        rb->SetIsKinematic(true);
        ++frozen;
      }
    }
    if (frozen == kItems) pile.restedAfter = now;
  }
  for (Rigidbody* rb : items) {
    Vector3 p = rb->GetTransform()->Position();
    pile.positions.push_back(p);
    pile.rotations.push_back(rb->GetTransform()->Rotation());
    if (std::fabs(p.x) > kHalfWidth || std::fabs(p.z) > kHalfDepth || p.y < 0.05f) ++pile.outside;
  }
  return pile;
}

TEST(PhysicsPileTest, HundredItemsComeToRestInsideTheCart) {
  Physics::ResetSettings();
  Pile pile = DropPile(7);
  EXPECT_EQ(pile.outside, 0) << "an item fell through the floor or a wall";
  EXPECT_GE(pile.restedAfter, 0) << "still moving after 10 s";
  EXPECT_LE(pile.restedAfter, 5.0f) << "at rest only after " << pile.restedAfter << " s";
  float highest = 0;
  for (const Vector3& p : pile.positions) highest = std::max(highest, p.y);
  EXPECT_GT(highest, 0.3f) << "a pile, not a single layer";
}

TEST(PhysicsPileTest, TheSameSeedGivesTheSamePile) {
  Physics::ResetSettings();
  Pile a = DropPile(11);
  Pile b = DropPile(11);
  ASSERT_EQ(a.positions.size(), b.positions.size());
  for (std::size_t i = 0; i < a.positions.size(); ++i) {
    EXPECT_EQ(a.positions[i], b.positions[i]) << "item " << i;
    EXPECT_EQ(a.rotations[i], b.rotations[i]) << "item " << i;
  }
  EXPECT_EQ(a.restedAfter, b.restedAfter);
  Pile other = DropPile(12);
  EXPECT_NE(a.positions, other.positions);
}

// A stack of items left to itself (nothing frozen): the top one must not
// creep off the ones under it, and a resting pile must not keep jittering.
struct Stack {
  float drift = 0;     // the top item's horizontal distance from where it landed
  float fastest = 0;   // the fastest item over the last second
  bool fell = false;   // an item left the stack
};

// `turn` degrees about the vertical from each item to the next, `offset`
// sideways every other item.
Stack StackBoxes(int count, float seconds, float turn = 3.0f, float offset = 0.005f) {
  World world;
  AddBox(world, nullptr, "Floor", {0, -0.25f, 0}, {3.6f, 0.5f, 2.6f});
  std::vector<Rigidbody*> items;
  for (int i = 0; i < count; ++i) {
    GameObject* item = world.CreateGameObject("Item");
    // Each a little off the one below and turned, as items land.
    item->GetTransform()->SetPosition({offset * static_cast<float>(i % 2), 0.1f + 0.201f * static_cast<float>(i), 0});
    item->GetTransform()->SetRotation(Quaternion::Euler(0, turn * static_cast<float>(i), 0));
    auto* rb = item->AddComponent<Rigidbody>();
    rb->SetMass(1.0f + 0.25f * static_cast<float>(i % 4));
    item->AddComponent<BoxCollider>()->SetSize({0.3f, 0.2f, 0.25f});
    items.push_back(rb);
  }
  Stack stack;
  Vector3 landed;
  const int frames = static_cast<int>(seconds * 60);
  for (int frame = 1; frame <= frames; ++frame) {
    world.Frame(1.0f / 60);
    if (frame == 60) landed = items.back()->GetTransform()->Position();
    if (frame > frames - 60)
      for (Rigidbody* rb : items) stack.fastest = std::max(stack.fastest, rb->Velocity().Magnitude());
  }
  Vector3 top = items.back()->GetTransform()->Position();
  stack.drift = Vector3{top.x - landed.x, 0, top.z - landed.z}.Magnitude();
  for (int i = 0; i < count; ++i) {
    Vector3 p = items[static_cast<std::size_t>(i)]->GetTransform()->Position();
    if (std::fabs(p.x) > 0.2f || std::fabs(p.z) > 0.2f || p.y < 0.05f + 0.19f * static_cast<float>(i)) stack.fell = true;
  }
  return stack;
}

TEST(PhysicsPileTest, AStackOfItemsStandsStill) {
  Physics::ResetSettings();
  Stack stack = StackBoxes(5, 10);
  EXPECT_FALSE(stack.fell) << "the stack fell";
  EXPECT_LT(stack.drift, 0.02f) << "the top item crept " << stack.drift;
  EXPECT_LT(stack.fastest, 0.05f) << "still moving at " << stack.fastest;
}

// Stacks as items land in the cart: two to six high, each item turned a
// little or much from the one below and set off to one side. One stack that
// stands proves little (a lucky order of contacts), so each of these must
// stand and come to rest; the top item may creep a few centimetres before
// it does (the game freezes an item in the cart once it is slow), but not a
// quarter of its width.
TEST(PhysicsPileTest, StacksOfItemsOfEveryHeightStandStill) {
  Physics::ResetSettings();
  for (int count : {2, 3, 4, 5, 6})
    for (float turn : {0.0f, 3.0f, 11.0f, 30.0f})
      for (float offset : {0.0f, 0.005f, 0.03f}) {
        Stack stack = StackBoxes(count, 10, turn, offset);
        const std::string what = std::to_string(count) + " items, turned " + std::to_string(turn) + ", set off " +
                                 std::to_string(offset) + ": ";
        EXPECT_FALSE(stack.fell) << what << "the stack fell";
        EXPECT_LT(stack.drift, 0.075f) << what << "the top item crept " << stack.drift;
        EXPECT_LT(stack.fastest, 0.05f) << what << "still moving at " << stack.fastest;
      }
}

}  // namespace
