// The dug ground as physics sees it: a MeshCollider beside a SculptableMesh
// follows every stroke, so ray casts and bodies meet the surface as it now
// is, not as it was authored.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_filter.h"
#include "engine/sculpt/sculptable_mesh.h"

using namespace engine;

namespace {

class SculptedColliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Physics::ResetSettings();
    Debug::SetConsoleOutput(false);
    World::SetCurrent(&world);
    GameObject* go = world.CreateGameObject("Ground");
    go->GetTransform()->SetPosition({0, 0, 10});
    go->GetTransform()->SetLocalScale({0.5f, 1, 0.5f});  // 5 x 5 units
    World::AwakeBatch batch(world);
    go->AddComponent<MeshFilter>(Mesh::Plane(8));
    ground = go->AddComponent<SculptableMesh>();
    ground->SetSubdivisions(2);
    ground->SetBrushSize(0.6f);
    ground->SetMaxDepth(0.45f);
    collider = go->AddComponent<MeshCollider>();
  }
  void TearDown() override {
    World::SetCurrent(nullptr);
    Physics::ResetSettings();
    Debug::SetConsoleOutput(true);
  }

  // Along any ray, physics meets the ground where the sculpted mesh is.
  void ExpectRayHitsTheMesh(Vector3 origin, Vector3 direction, const std::string& when) {
    SculptHit expected;
    ASSERT_TRUE(ground->Raycast(origin, direction, 10, expected)) << when;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(origin, direction, hit, 10)) << when << ": missed at " << origin.x << ", " << origin.z;
    EXPECT_EQ(hit.collider, collider) << when;
    EXPECT_NEAR(hit.distance, expected.distance, 2e-4f) << when << ": at " << origin.x << ", " << origin.z;
  }
  // Along the bottom of a dug place, just above it: the rays meet its sides,
  // which needs every box of the collider's tree over it to have grown down
  // with the digging.
  void ExpectRaysAcrossTheDugPlaceAt(float x, float z, const std::string& what) {
    SculptHit bottom;
    ASSERT_TRUE(ground->Raycast({x, 2, z}, Vector3::Down(), 10, bottom)) << what;
    ASSERT_LT(bottom.point.y, -0.2f) << what;
    for (Vector3 along : {Vector3::Right(), Vector3::Left(), Vector3::Forward(), Vector3::Back()})
      ExpectRayHitsTheMesh({x, bottom.point.y + 0.05f, z}, along, what);
  }
  // Straight down over a grid that takes in the dug places and the untouched
  // ground around them.
  void ExpectTheGroundAsDug(const std::string& when) {
    for (float x = -2.3f; x <= 2.3f; x += 0.23f)
      for (float z = 7.7f; z <= 12.3f; z += 0.29f) ExpectRayHitsTheMesh({x, 2, z}, Vector3::Down(), when);
  }

  World world;
  SculptableMesh* ground = nullptr;
  MeshCollider* collider = nullptr;
};

TEST_F(SculptedColliderTest, RaysAndBodiesMeetTheSurfaceAsDugStrokeByStroke) {
  world.Frame(1.0f / 60);
  ExpectTheGroundAsDug("before digging");

  // A trench along z, one stroke a frame, the way the shovel digs it; two
  // strokes in some frames and none in others, as frames and steps fall.
  for (int i = 0; i < 40; ++i) {
    ground->Stroke({0.4f, 0, 8.5f + 0.08f * static_cast<float>(i)}, 0.06f);
    if (i % 3 == 0) ground->Stroke({0.4f, 0, 8.5f + 0.08f * static_cast<float>(i) + 0.04f}, 0.06f);
    world.Frame(1.0f / 60);
    if (i == 0 || i == 20) ExpectTheGroundAsDug("after " + std::to_string(i + 1) + " frames of strokes");
  }
  ExpectRaysAcrossTheDugPlaceAt(0.4f, 10, "across the trench");
  // A second hole elsewhere, no deeper than the trench, ray cast before any
  // step has run.
  ground->Stroke({-1.5f, 0, 11.5f}, 0.3f);
  ExpectTheGroundAsDug("the trench and a new hole");
  ExpectRaysAcrossTheDugPlaceAt(-1.5f, 11.5f, "across the new hole");

  SculptHit bottom;
  ASSERT_TRUE(ground->Raycast({0.4f, 2, 10}, Vector3::Down(), 10, bottom));

  // A ball dropped into the trench comes to rest on its bottom.
  GameObject* ball = world.CreateGameObject("Ball");
  ball->GetTransform()->SetPosition({0.4f, 1, 10});
  ball->AddComponent<Rigidbody>();
  ball->AddComponent<SphereCollider>()->SetRadius(0.1f);
  world.RunFor(2.0f);
  EXPECT_NEAR(ball->GetTransform()->Position().y, bottom.point.y + 0.1f, 0.03f);
}

TEST_F(SculptedColliderTest, PiecesLaidAlikeAreDugEachOnItsOwn) {
  // A second piece of the same ground beside the first, as a level lays them.
  GameObject* go = world.CreateGameObject("Ground2");
  go->GetTransform()->SetPosition({0, 0, 15});
  go->GetTransform()->SetLocalScale({0.5f, 1, 0.5f});
  SculptableMesh* second = nullptr;
  {
    World::AwakeBatch batch(world);
    go->AddComponent<MeshFilter>(Mesh::Plane(8));
    second = go->AddComponent<SculptableMesh>();
    second->SetSubdivisions(2);
    second->SetBrushSize(0.6f);
    go->AddComponent<MeshCollider>();
  }
  world.Frame(1.0f / 60);
  for (int i = 0; i < 10; ++i) {
    ground->Stroke({0.4f, 0, 10}, 0.05f);
    second->Stroke({-1, 0, 16}, 0.05f);
    world.Frame(1.0f / 60);
  }
  // Each piece has the hole dug in it and no other.
  for (auto [x, z, deep] : {std::tuple{0.4f, 10.0f, true}, {-1.0f, 11.0f, false}, {0.4f, 15.0f, false}, {-1.0f, 16.0f, true}}) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({x, 2, z}, Vector3::Down(), hit, 10)) << x << ", " << z;
    EXPECT_EQ(hit.point.y < -0.3f, deep) << x << ", " << z << ": " << hit.point.y;
    EXPECT_EQ(hit.collider->GetGameObject(), z < 12.5f ? ground->GetGameObject() : go);
  }
  ExpectRaysAcrossTheDugPlaceAt(0.4f, 10, "the first piece's hole");
}

// Where things come to rest in a dug trench: bodies meet the ground one
// subdivision coarser than it is drawn. The level's ground strip (3.2 x 5
// units in quads of 0.4 x 1, subdivided twice), a trench dug to full depth
// halfway between two of the coarser vertices and one along a line of them;
// balls the size of the soil ball's fragments and of a pebble, and an item's
// box, dropped on each trench and on the ground beside. Balls rest at the
// height they would on the ground as drawn (where along and across the
// trench they stop is left to their rolling, which no ground decides
// alike). A box across the trench rests on its walls and may tip onto one:
// it stays in the trench, within a quarter of its height.
std::shared_ptr<Mesh> GroundStrip() {
  auto mesh = std::make_shared<Mesh>();
  for (int j = 0; j <= 5; ++j)
    for (int i = 0; i <= 8; ++i) {
      mesh->positions.push_back({-1.6f + 0.4f * static_cast<float>(i), 0, static_cast<float>(j)});
      mesh->normals.push_back(Vector3::Up());
    }
  for (std::uint32_t j = 0; j < 5; ++j)
    for (std::uint32_t i = 0; i < 8; ++i) {
      const std::uint32_t v = j * 9 + i;
      mesh->indices.insert(mesh->indices.end(), {v, v + 9, v + 10, v, v + 10, v + 1});
    }
  return mesh;
}

// Where a body dropped over (x, 2.5) comes to rest: a ball of `size`
// radius, or an item's box when `size` is 0.
Vector3 RestingPlace(bool coarse, float x, float size) {
  World world;
  World::SetCurrent(&world);
  GameObject* go = world.CreateGameObject("Ground");
  {
    World::AwakeBatch batch(world);
    go->AddComponent<MeshFilter>(GroundStrip());
    auto* ground = go->AddComponent<SculptableMesh>();
    ground->SetSubdivisions(2);
    ground->SetCoarseContacts(coarse);
    ground->SetBrushSize(0.4f);
    ground->SetMaxDepth(0.45f);
    go->AddComponent<MeshCollider>();
  }
  world.Frame(1.0f / 60);
  auto* ground = go->GetComponent<SculptableMesh>();
  for (float along : {0.3f, -0.8f})
    for (int pass = 0; pass < 10; ++pass)
      for (float z = 0.5f; z <= 4.5f; z += 0.05f) ground->Stroke({along, 0, z}, 0.05f);
  world.Frame(1.0f / 60);
  GameObject* body = world.CreateGameObject("Body");
  body->GetTransform()->SetPosition({x, 0.8f, 2.5f});
  if (size > 0) {
    body->AddComponent<SphereCollider>()->SetRadius(size);
  } else {
    body->GetTransform()->SetRotation(Quaternion::Euler(0, 20, 0));
    body->AddComponent<BoxCollider>()->SetSize({0.42f, 0.34f, 0.42f});
  }
  body->AddComponent<Rigidbody>();
  world.RunFor(3.0f);
  const Vector3 place = body->GetTransform()->Position();
  World::SetCurrent(nullptr);
  return place;
}

TEST(SculptedGroundContactsTest, BodiesRestInTheTrenchAtTheHeightOfTheGroundAsDrawn) {
  Physics::ResetSettings();
  for (float x : {0.3f, -0.8f, 1.2f})
    for (float size : {0.3f, 0.1f, 0.0f}) {
      const Vector3 drawn = RestingPlace(false, x, size);
      const Vector3 coarse = RestingPlace(true, x, size);
      const std::string what = (size > 0 ? "a ball of " + std::to_string(size) : std::string("a box")) +
                               " dropped at x " + std::to_string(x);
      EXPECT_GT(coarse.y, drawn.y - 0.01f) << what << " sank into the ground: " << coarse.y << " instead of " << drawn.y;
      EXPECT_LT(coarse.y, drawn.y + (size > 0 ? 0.01f : 0.09f))
          << what << " rests above the ground as drawn: " << coarse.y << " instead of " << drawn.y;
    }
}

}  // namespace
