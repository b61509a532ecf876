#include "engine/render/skinned_mesh_renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/assets/gltf_test_model.h"
#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_components.h"
#include "engine/render/render_test_support.h"
#include "engine/render/renderer.h"

using namespace engine;
using engine::testing_support::Near;
using engine::testing_support::OffscreenContext;
using engine::testing_support::Str;
using engine::testing_support::TestModel;
namespace fs = std::filesystem;

namespace {

void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << "y=" << a.y << " z=" << a.z;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << "x=" << a.x << " z=" << a.z;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << "x=" << a.x << " y=" << a.y;
}

// Two bones: `upper` at (0, 2, 0) and `fixed` at the origin. Vertex 0 at
// (0, 3, 0) follows `upper` alone, vertex 1 at (1, 0, 0) follows `fixed`
// alone, vertex 2 at (0, 3, 0) is shared half and half.
struct Rig {
  explicit Rig(World& world) {
    GameObject* root = world.CreateGameObject("Rig");
    fixed = world.CreateGameObject("Fixed", root->GetTransform())->GetTransform();
    upper = world.CreateGameObject("Upper", root->GetTransform())->GetTransform();
    upper->SetLocalPosition({0, 2, 0});
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = {{0, 3, 0}, {1, 0, 0}, {0, 3, 0}};
    mesh->indices = {0, 1, 2};
    mesh->boneIndices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    mesh->boneWeights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}};
    // Bind poses: from the mesh's space into each bone's, at bind time.
    mesh->bindPoses = {upper->WorldToLocalMatrix(), fixed->WorldToLocalMatrix()};
    renderer = world.CreateGameObject("Skin", root->GetTransform())->AddComponent<SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh);
    renderer->SetSharedMaterial(Material::Create(Color::Red()));
    renderer->SetBones({Ptr<Transform>(upper), Ptr<Transform>(fixed)});
  }
  Transform* fixed;
  Transform* upper;
  SkinnedMeshRenderer* renderer;
};

TEST(SkinnedMeshRendererTest, ABoneRotationMovesItsVerticesAndBlendsSharedOnes) {
  World world;
  Rig rig(world);
  Mesh posed;
  rig.renderer->BakeMesh(posed);
  ExpectNear(posed.positions[0], {0, 3, 0});  // the bind pose is the rest pose

  rig.upper->SetLocalRotation(Quaternion::Euler(0, 0, 90));
  rig.renderer->BakeMesh(posed);
  // A quarter turn about z takes the point one unit above the bone to one
  // unit to its left (x right, y up: counter-clockwise seen from -z).
  ExpectNear(posed.positions[0], {-1, 2, 0});
  ExpectNear(posed.positions[1], {1, 0, 0});
  ExpectNear(posed.positions[2], {-0.5f, 2.5f, 0});

  // Moving the whole rig moves everything; the renderer's own object does not.
  rig.upper->Parent()->SetPosition({10, 0, 0});
  rig.renderer->GetTransform()->SetLocalPosition({0, 100, 0});
  rig.renderer->BakeMesh(posed);
  ExpectNear(posed.positions[0], {9, 2, 0});

  // A destroyed bone leaves its vertices at the renderer's bind pose instead of
  // reading freed memory.
  world.DestroyImmediate(rig.upper->GetGameObject());
  rig.renderer->BakeMesh(posed);
  ExpectNear(posed.positions[0], {10, 103, 0});
}

TEST(SkinnedMeshRendererTest, TheNullRendererRecordsTheSkinMatricesOfThePose) {
  World world;
  Rig rig(world);
  GameObject* cam = world.CreateGameObject("Camera");
  cam->GetTransform()->SetPosition({0, 0, -10});
  cam->AddComponent<Camera>();
  Renderer renderer(std::make_unique<NullBackend>());
  rig.upper->SetLocalRotation(Quaternion::Euler(0, 0, 90));
  renderer.Render(world, 64, 64);
  auto& backend = static_cast<NullBackend&>(renderer.Backend());
  ASSERT_EQ(backend.LastFrame().skinnedMeshes.size(), 1u);
  EXPECT_EQ(renderer.LastFrame().skinned, 1);
  const auto& skin = backend.LastFrame().skinnedMeshes[0].skin;
  ASSERT_EQ(skin.size(), 2u);
  ExpectNear(skin[0].MultiplyPoint3x4({0, 3, 0}), {-1, 2, 0});
  ExpectNear(skin[1].MultiplyPoint3x4({1, 0, 0}), {1, 0, 0});
}

class SkinnedModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRenderComponents();
    char tmpl[] = "/tmp/dh_skinned_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    Resources::SetRoot(root.string());
    TestModel().Write(root / "Resources" / "Models", "Test", TestModel::Form::Binary);
  }
  void TearDown() override {
    Resources::SetRoot("");
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

TEST_F(SkinnedModelTest, AModelTemplateBuildsRenderersWithBonesMaterialsAndTextures) {
  World world;
  LogCapture log;
  GameObject* go = Resources::Instantiate(Resources::Load("Models/Test"), nullptr, &world);
  ASSERT_NE(go, nullptr);
  EXPECT_TRUE(log.OfType(LogType::Error).empty()) << log.Entries().front().message;
  Transform* body = go->GetTransform()->Find("Root/Body");
  ASSERT_NE(body, nullptr);
  auto* skinned = body->Find("Body_0")->GetGameObject()->GetComponent<SkinnedMeshRenderer>();
  ASSERT_NE(skinned, nullptr);
  ASSERT_EQ(skinned->Bones().size(), 2u);
  EXPECT_EQ(skinned->Bones()[1].Get(), go->GetTransform()->Find("Root/Hips/Spine"));
  EXPECT_EQ(skinned->RootBone(), go->GetTransform()->Find("Root/Hips"));
  ASSERT_TRUE(skinned->SharedMesh()->IsSkinned());
  EXPECT_EQ(skinned->SharedMesh()->bindPoses.size(), 2u);
  EXPECT_EQ(skinned->SharedMaterial()->GetColor(), Color(1, 0.5f, 0.25f, 1));

  auto* glass = body->Find("Body_1")->GetGameObject()->GetComponent<MeshRenderer>();
  ASSERT_NE(glass, nullptr);
  EXPECT_TRUE(glass->SharedMaterial()->IsTransparent());
  ASSERT_NE(glass->SharedMaterial()->MainTexture(), nullptr);
  EXPECT_EQ(glass->SharedMaterial()->MainTexture()->Width(), 2);

  // Spine sits 1 above Hips; vertex 1 (x mirrored to -1) hangs off Spine with
  // the inverse bind matrix's translation of -1: at bind it lies where the
  // file put it, relative to the hips.
  Mesh posed;
  skinned->BakeMesh(posed);
  ExpectNear(posed.positions[1],
             Vector3{-1, 0, 0} + go->GetTransform()->Find("Root/Hips/Spine")->Position() - Vector3{0, 1, 0});
}

TEST_F(SkinnedModelTest, AMissingPartIsOneErrorAndTheRestBuilds) {
  World world;
  LogCapture log;
  Json tree = {{"name", "X"},
               {"components", {{{"type", "MeshFilter"}, {"mesh", "Models/Test#mesh5.0"}}}},
               {"children", {{{"template", "Models/Test"}}}}};
  GameObject* go = Resources::InstantiateJson(tree, "Test.json", nullptr, &world);
  ASSERT_NE(go, nullptr);
  auto errors = log.OfType(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("Models/Test.glb: has no mesh part 'mesh5.0'"), std::string::npos)
      << errors[0].message;
  EXPECT_NE(go->GetTransform()->Find("Test/Root/Body"), nullptr);
}

// The GPU path: a cube whose every vertex follows one bone, moved by the bone
// alone, is drawn where the bone took it.
TEST(SkinnedMeshRendererGlesTest, TheGpuSkinsWhereTheBoneIs) {
  OffscreenContext& ctx = OffscreenContext::Get();
  if (!ctx.renderer) GTEST_SKIP() << ctx.failure;
  World world;
  int w = ctx.window->Width(), h = ctx.window->Height();
  GameObject* cam = world.CreateGameObject("Camera");
  cam->GetTransform()->SetPosition({0, 0, -5});
  Camera* camera = cam->AddComponent<Camera>();
  camera->SetClearFlags(CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(Color::Black());
  RenderSettings::Reset();
  RenderSettings::SetAmbientLight(Color::White());

  GameObject* bone = world.CreateGameObject("Bone");
  auto mesh = std::make_shared<Mesh>(*Mesh::Cube());
  mesh->boneIndices.assign(mesh->positions.size(), {0, 0, 0, 0});
  mesh->boneWeights.assign(mesh->positions.size(), {1, 0, 0, 0});
  mesh->bindPoses = {Matrix4x4::Identity()};
  auto* r = world.CreateGameObject("Skin")->AddComponent<SkinnedMeshRenderer>();
  r->SetSharedMesh(mesh);
  r->SetSharedMaterial(Material::Create(Color::Green()));
  r->SetBones({Ptr<Transform>(bone->GetTransform())});

  ctx.renderer->Render(world, w, h);
  Color centre = ctx.window->PixelAt(w / 2, h / 2);
  EXPECT_TRUE(Near(centre, Color::Green())) << Str(centre);

  bone->GetTransform()->SetPosition({0, 1.5f, 0});
  ctx.renderer->Render(world, w, h);
  centre = ctx.window->PixelAt(w / 2, h / 2);
  EXPECT_TRUE(Near(centre, Color::Black())) << Str(centre);
  // y grows upwards in the read-back.
  int up = h / 2 + static_cast<int>(h * 0.2f);
  Color above = ctx.window->PixelAt(w / 2, up);
  EXPECT_TRUE(Near(above, Color::Green())) << Str(above);
  RenderSettings::Reset();
}

}  // namespace
