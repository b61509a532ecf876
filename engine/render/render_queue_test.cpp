// What the render queue leaves out, groups and keeps in order, seen through
// the null backend: whole batches of objects, each object with its own
// material and place.
#include "engine/render/render_queue.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {

class RenderQueueTest : public ::testing::Test {
 protected:
  RenderQueueTest() : renderer(std::make_unique<NullBackend>()) {
    backend = static_cast<NullBackend*>(&renderer.Backend());
    // At the origin looking along +z, 60 degrees, near 0.3, far 100.
    GameObject* cam = world.CreateGameObject("Camera");
    cam->AddComponent<Camera>()->SetFarClipPlane(100);
  }

  MeshRenderer* Add(const char* mesh, Vector3 at, std::shared_ptr<Material> material) {
    GameObject* go = world.CreateGameObject(mesh);
    go->GetTransform()->SetPosition(at);
    go->AddComponent<MeshFilter>(Mesh::Shared(mesh));
    return go->AddComponent<MeshRenderer>(std::move(material));
  }
  const NullBackend::Frame& Draw() {
    renderer.Render(world, 100, 100);
    return backend->LastFrame();
  }
  bool Drawn(const MeshRenderer* r) {
    for (const auto& m : backend->LastFrame().meshes)
      if (m.material == r->SharedMaterial().get() && m.model.At(0, 3) == r->GetTransform()->Position().x &&
          m.model.At(2, 3) == r->GetTransform()->Position().z)
        return true;
    return false;
  }

  World world;
  Renderer renderer;
  NullBackend* backend;
};

TEST_F(RenderQueueTest, LeavesOutOnlyWhatLiesWhollyOutsideTheView) {
  auto red = Material::Create(Color::Red());
  struct Case {
    const char* what;
    Vector3 at;
    bool drawn;
  } cases[] = {
      {"ahead", {0, 0, 10}, true},
      {"behind the camera", {0, 0, -5}, false},
      {"beyond the far plane", {0, 0, 102}, false},
      {"across the far plane", {0, 0, 100.2f}, true},
      {"far off to the right", {40, 0, 10}, false},
      // The view's edge at z = 10 runs at x = tan(30) * 10 = 5.77: a unit cube
      // centred at 6.2 reaches 5.7, just inside.
      {"astride the right edge", {6.2f, 0, 10}, true},
      // Its nearest edge at 6.2 lies outside the view even at the cube's far
      // face (6.06 at z = 10.5).
      {"just beyond the right edge", {6.7f, 0, 10}, false},
      {"below, astride the bottom edge", {0, -6.2f, 10}, true},
  };
  std::vector<MeshRenderer*> renderers;
  for (const Case& c : cases) renderers.push_back(Add("Cube", c.at, red));
  Draw();
  int culled = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Drawn(renderers[i]), cases[i].drawn) << cases[i].what;
    culled += cases[i].drawn ? 0 : 1;
  }
  EXPECT_EQ(renderer.LastFrame().culled, culled);
}

TEST_F(RenderQueueTest, ABoxFollowsItsObjectAndItsMesh) {
  MeshRenderer* r = Add("Cube", {0, 0, -5}, Material::Create(Color::Red()));
  Draw();
  ASSERT_FALSE(Drawn(r));
  r->GetTransform()->SetPosition({0, 0, 5});
  Draw();
  EXPECT_TRUE(Drawn(r)) << "moved into view";

  // A child moves with its parent: its box must too.
  GameObject* parent = world.CreateGameObject("Parent");
  r->GetTransform()->SetParent(parent->GetTransform());
  parent->GetTransform()->SetPosition({0, 0, -20});
  Draw();
  EXPECT_FALSE(Drawn(r)) << "carried out of view by its parent";

  // A mesh of its own, stretched (as sculpting does) from behind the camera
  // into the view: the box grows with it.
  auto mesh = std::make_shared<Mesh>(*Mesh::Cube());
  r->GetGameObject()->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
  Draw();
  ASSERT_FALSE(Drawn(r));
  for (Vector3& p : mesh->positions)
    if (p.z > 0) p.z += 40;
  mesh->MarkChanged();
  Draw();
  EXPECT_TRUE(Drawn(r)) << "its mesh now reaches into view";
}

TEST_F(RenderQueueTest, OpaqueObjectsGoInBatchesOfMeshAndStateWithTheirOwnColourAndFrontToBack) {
  auto red = Material::Create(Color::Red());
  auto blue = Material::Create(Color::Blue());  // differs from red in colour only
  auto unlit = Material::Create(Color::Red(), Material::Kind::Unlit);
  std::vector<MeshRenderer*> cubes;
  for (int i = 0; i < 6; ++i) {
    // Interleaved and far to near: the queue has to regroup and reorder.
    cubes.push_back(Add("Cube", {0, 0, 30.0f - static_cast<float>(i)}, i % 2 ? red : blue));
    Add("Sphere", {1, 0, 30.0f - static_cast<float>(i)}, red);
    Add("Cube", {-1, 0, 30.0f - static_cast<float>(i)}, unlit);
  }
  MeshRenderer* mirrored = Add("Cube", {0, 2, 20}, red);
  mirrored->GetTransform()->SetLocalScale({-1, 1, 1});
  const auto& frame = Draw();
  ASSERT_EQ(frame.meshes.size(), 19u);
  EXPECT_EQ(frame.batches, (std::vector<std::size_t>{6, 1, 6, 6}))
      << "lit cubes, the mirrored lit cube (wound the other way), lit spheres, unlit cubes";
  // The first batch: the lit cubes nearest first, each with its own colour.
  for (std::size_t i = 0; i < 6; ++i) {
    const MeshRenderer* expected = cubes[5 - i];
    EXPECT_EQ(frame.meshes[i].material, expected->SharedMaterial().get()) << i;
    EXPECT_FLOAT_EQ(frame.meshes[i].model.At(2, 3), expected->GetTransform()->Position().z) << i;
  }
}

TEST_F(RenderQueueTest, CopiesOfAMeshShareABatchUntilOneIsChanged) {
  auto soil = Material::Create(Color::Red());
  std::vector<std::shared_ptr<Mesh>> copies;
  for (int i = 0; i < 4; ++i) {
    copies.push_back(std::make_shared<Mesh>(*Mesh::Plane(4)));
    Add("Cube", {static_cast<float>(i) * 2 - 3, -1, 10}, soil)
        ->GetGameObject()
        ->GetComponent<MeshFilter>()
        ->SetSharedMesh(copies.back());
  }
  EXPECT_EQ(Draw().batches, (std::vector<std::size_t>{4}));
  // Dug into: its own triangles now, drawn as itself, the others still as one.
  copies[2]->positions[7].y -= 0.5f;
  copies[2]->MarkChanged();
  const auto& frame = Draw();
  EXPECT_EQ(frame.batches, (std::vector<std::size_t>{3, 1}));
  ASSERT_EQ(frame.meshes.size(), 4u);
  EXPECT_EQ(frame.meshes[3].mesh, copies[2].get());
  EXPECT_FLOAT_EQ(frame.meshes[3].model.At(0, 3), 1) << "in its own place";
}

TEST_F(RenderQueueTest, TransparentBatchesOnlyNeighboursSoTheFarToNearOrderHolds) {
  auto glass = Material::Create({1, 1, 1, 0.5f});
  auto tinted = Material::Create({0, 1, 0, 0.5f});
  // Far to near: glass cube, glass cube, glass sphere, tinted cube, glass cube.
  Add("Cube", {0, 0, 50}, glass);
  Add("Cube", {0, 0, 40}, glass);
  Add("Sphere", {0, 0, 30}, glass);
  Add("Cube", {0, 0, 20}, tinted);
  Add("Cube", {0, 0, 10}, glass);
  const auto& frame = Draw();
  ASSERT_EQ(frame.meshes.size(), 5u);
  EXPECT_EQ(frame.batches, (std::vector<std::size_t>{2, 1, 2}))
      << "the cubes either side of the sphere stay apart; the tinted one differs in colour only";
  for (std::size_t i = 1; i < frame.meshes.size(); ++i)
    EXPECT_GT(frame.meshes[i - 1].model.At(2, 3), frame.meshes[i].model.At(2, 3)) << "far to near at " << i;
}

}  // namespace
