/*
 * Checks that JSON scene data becomes working physics objects. Each test builds a hierarchy from a
 * JSON string in the fixture's world, then reads the components back and, in two of the tests,
 * casts rays to show that the simulation holds them too. Captured log messages tell whether
 * loading and shape building reported just the errors expected.
 */
#include "engine/physics/physics_components.h"

#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/render_components.h"

using namespace engine;

namespace {

class PhysicsComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The render registration goes first because a mesh collider's "mesh" is read through the
    // render layer's loader. Both run again for each test, which registration has to tolerate.
    RegisterRenderComponents();
    RegisterPhysicsComponents();
    // The settings outlive a world, so what an earlier test changed would otherwise carry over.
    Physics::ResetSettings();
    Debug::SetConsoleOutput(false);
  }
  // The switch is static and would stay off for tests outside this fixture.
  void TearDown() override { Debug::SetConsoleOutput(true); }
  GameObject* Build(const char* json) {
    return Resources::InstantiateJson(Json::parse(json), "test.json", nullptr, &world);
  }
  // Null when no child has that name. Most callers dereference the result at once, so a misspelt
  // name crashes the test rather than failing it.
  GameObject* Child(GameObject* root, const char* name) {
    Transform* t = root->GetTransform()->Find(name);
    return t ? t->GetGameObject() : nullptr;
  }

  // gtest makes a new fixture for each test, so each starts with an empty world. Physics::Raycast
  // takes no world and looks in the current one, so the ray casts below count on this being it.
  World world;
};

TEST_F(PhysicsComponentsTest, SceneDataConfiguresBodiesAndColliders) {
  LogCapture log;
  GameObject* root = Build(R"({
    "name": "Level",
    "children": [
      {"name": "Item", "layer": 5, "transform": {"position": [0, 3, 0]}, "components": [
        {"type": "Rigidbody", "mass": 2.5, "drag": 0.5, "angularDrag": 0.1, "useGravity": false, "isKinematic": true,
         "constraints": "FreezeRotation", "interpolation": "Interpolate"},
        {"type": "BoxCollider", "isTrigger": true, "center": [0, 0.5, 0], "size": [1, 2, 3]}]},
      {"name": "Ball", "components": [{"type": "Rigidbody", "constraints": 6},
        {"type": "SphereCollider", "radius": 0.75}]},
      {"name": "Pill", "components": [{"type": "CapsuleCollider", "radius": 0.3, "height": 1.5, "direction": 2}]},
      {"name": "Ground", "components": [{"type": "MeshFilter", "mesh": "Plane"}, {"type": "MeshCollider"}]},
      {"name": "Rock", "components": [{"type": "MeshCollider", "mesh": "Sphere", "convex": true}]}
    ]})");
  ASSERT_NE(root, nullptr);
  // The message after << is evaluated only on failure, so indexing entry 0 is fine when the list
  // is empty.
  EXPECT_TRUE(log.OfType(LogType::Error).empty()) << log.OfType(LogType::Error)[0].message;

  auto* rb = Child(root, "Item")->GetComponent<Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_FLOAT_EQ(rb->Mass(), 2.5f);
  EXPECT_FLOAT_EQ(rb->Drag(), 0.5f);
  EXPECT_FLOAT_EQ(rb->AngularDrag(), 0.1f);
  EXPECT_FALSE(rb->UseGravity());
  EXPECT_TRUE(rb->IsKinematic());
  EXPECT_EQ(rb->Constraints(), RigidbodyConstraints::FreezeRotation);
  EXPECT_EQ(rb->Interpolation(), RigidbodyInterpolation::Interpolate);
  auto* box = Child(root, "Item")->GetComponent<BoxCollider>();
  EXPECT_TRUE(box->IsTrigger());
  EXPECT_EQ(box->Center(), Vector3(0, 0.5f, 0));
  EXPECT_EQ(box->Size(), Vector3(1, 2, 3));
  // The data gives the number 6, the flags added up: 2 for X plus 4 for Y.
  EXPECT_EQ(Child(root, "Ball")->GetComponent<Rigidbody>()->Constraints(),
            RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionY);
  EXPECT_FLOAT_EQ(Child(root, "Ball")->GetComponent<SphereCollider>()->Radius(), 0.75f);
  auto* pill = Child(root, "Pill")->GetComponent<CapsuleCollider>();
  EXPECT_FLOAT_EQ(pill->Radius(), 0.3f);
  EXPECT_FLOAT_EQ(pill->Height(), 1.5f);
  EXPECT_EQ(pill->Direction(), 2);
  auto* ground = Child(root, "Ground")->GetComponent<MeshCollider>();
  // The data names no mesh, so the collider's own stays null and the source falls back to the
  // MeshFilter on the same object.
  EXPECT_EQ(ground->SharedMesh(), nullptr);
  EXPECT_EQ(ground->SourceMesh(), Mesh::Shared("Plane").get()) << "the MeshFilter's mesh";
  auto* rock = Child(root, "Rock")->GetComponent<MeshCollider>();
  EXPECT_TRUE(rock->Convex());
  // Compares pointers: loading by name must give the shared mesh itself, not an equal copy.
  EXPECT_EQ(rock->SharedMesh(), Mesh::Shared("Sphere"));

  // What the data built is live: the trigger (on layer 5) is hit by a ray
  // only with its layer in the mask, the ground by any.
  RaycastHit hit;
  // The mask 1 << 5 leaves out the ball, the pill and the rock, which stand at the origin on
  // another layer under the same ray.
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 100, 1u << 5));
  EXPECT_EQ(hit.collider, box);
  // The top of the box: object at 3, center 0.5 above it, half of the height 2, so 3 + 0.5 + 1 =
  // 4.5.
  EXPECT_NEAR(hit.point.y, 4.5f, 1e-3f);
  // Cast at x = 3, z = 3 to pass beside the other objects and reach the ground alone.
  ASSERT_TRUE(Physics::Raycast({3, 10, 3}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, ground);

  // Copies of live objects carry the same settings.
  GameObject* copy = Resources::Instantiate(Child(root, "Item"));
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->GetComponent<Rigidbody>()->Mass(), 2.5f);
  EXPECT_EQ(copy->GetComponent<BoxCollider>()->Size(), Vector3(1, 2, 3));
}

TEST_F(PhysicsComponentsTest, ColliderWithoutAShapeIsOneErrorAndTheRestWorks) {
  LogCapture log;
  GameObject* root = Build(R"({
    "name": "Level",
    "children": [
      {"name": "Hole", "components": [{"type": "MeshCollider"}]},
      {"name": "Floor", "transform": {"position": [0, -0.5, 0]},
       "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
      {"name": "Crate", "transform": {"position": [0, 2, 0]},
       "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
      {"name": "Lump", "transform": {"position": [3, 2, 0]},
       "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "MeshCollider"}]}
    ]})");
  ASSERT_NE(root, nullptr);
  // Ample time to land: the crate falls 1.5 units, about 0.55 s at the default gravity.
  world.RunFor(3.0f);

  auto errors = log.OfType(LogType::Error);
  // Two errors after three seconds of steps means one for each collider without a mesh, not one a
  // step. It is an ASSERT because the next lines index both entries.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].message.find("MeshCollider on 'Hole' has no mesh"), std::string::npos) << errors[0].message;
  EXPECT_NE(errors[1].message.find("MeshCollider on 'Lump' has no mesh"), std::string::npos) << errors[1].message;
  // The rest is there: the crate landed on the floor, and the body whose
  // second collider had no shape still has its box.
  EXPECT_NEAR(Child(root, "Crate")->GetTransform()->Position().y, 0.5f, 0.05f);
  // The floor's top is at -0.5 + 0.5 = 0, so a box one unit high rests with its centre at 0.5.
  EXPECT_NEAR(Child(root, "Lump")->GetTransform()->Position().y, 0.5f, 0.05f);

  // Giving it a mesh mends it.
  auto raised = Mesh::Plane(2);
  // Lifts the new mesh clear of the floor's top at y = 0, which also lies under the ray, so the
  // nearest hit tells the two apart.
  for (Vector3& p : raised->positions) p.y += 1;
  Child(root, "Hole")->GetComponent<MeshCollider>()->SetSharedMesh(raised);
  RaycastHit hit;
  // No step runs after the mesh is set: the ray cast syncs the scene itself before it looks.
  ASSERT_TRUE(Physics::Raycast({-3, 5, -3}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->Name(), "Hole");
}

TEST_F(PhysicsComponentsTest, BadFieldValuesAreReportedByTheLoader) {
  LogCapture log;
  GameObject* root = Build(R"({"name": "Item", "components": [
      {"type": "Rigidbody", "constraints": "FreezeEverything"},
      {"type": "CapsuleCollider", "direction": 3}]})");
  // A bad field costs only that field: the object and both components are still made.
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "FreezeEverything"));
  EXPECT_TRUE(log.Contains(LogType::Error, "direction 3 is not an axis"));
  // The rejected values leave the defaults in place, no constraints and direction 1.
  EXPECT_EQ(root->GetComponent<Rigidbody>()->Constraints(), RigidbodyConstraints::None);
  EXPECT_EQ(root->GetComponent<CapsuleCollider>()->Direction(), 1);
}

}  // namespace
