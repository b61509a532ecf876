#include "engine/render/render_components.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/scene_render_settings.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class RenderComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRenderComponents();
    root = fs::temp_directory_path() / ("dh_render_assets_" + std::to_string(getpid()));
    fs::create_directories(root / "Resources/Materials");
    Write("Resources/Materials/Glass.json",
          R"({"kind": "Unlit", "color": "#FF000080", "fogged": false, "transparent": true})");
    Write("Resources/Materials/Sky.json", R"({"kind": "Sky", "skyTop": "#0000FF", "skyHorizon": "#FFFFFF"})");
    Write("Resources/Materials/Textured.json", R"({"texture": "Textures/Nope"})");
    Write("Resources/Materials/Typo.json", R"({"colour": "#FF0000"})");
    Resources::SetRoot(root.string());
    RenderSettings::Reset();
    Debug::SetConsoleOutput(false);
  }
  void TearDown() override {
    Resources::SetRoot("");
    fs::remove_all(root);
    RenderSettings::Reset();
    Debug::SetConsoleOutput(true);
  }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
  GameObject* Build(const char* json) { return Resources::InstantiateJson(Json::parse(json), "test.json", nullptr, &world); }

  fs::path root;
  World world;
};

TEST_F(RenderComponentsTest, SceneDataConfiguresEveryRenderComponent) {
  LogCapture log;
  GameObject* go = Build(R"({
    "name": "Level",
    "components": [{"type": "SceneRenderSettings", "fog": true, "fogMode": "Exponential", "fogDensity": 0.05,
                    "fogColor": "#808080", "ambientLight": [0.1, 0.2, 0.3], "skybox": "Materials/Sky"}],
    "children": [
      {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 45, "clearFlags": "SolidColor",
        "backgroundColor": "#102030", "cullingMask": 7, "depth": 2, "nearClipPlane": 0.5, "farClipPlane": 200}]},
      {"name": "Sun", "components": [{"type": "Light", "color": "#FFFFFF", "intensity": 0.8}]},
      {"name": "Glass", "layer": 2, "components": [{"type": "MeshFilter", "mesh": "Sphere"},
        {"type": "MeshRenderer", "material": "Materials/Glass", "enabled": false}]},
      {"name": "Confetti", "components": [{"type": "ParticleSystem", "playOnAwake": false, "bursts": [{"time": 0, "count": 12}],
        "gravityModifier": 0.5, "startColorA": "#FF0000", "rateOverTime": 3}]}
    ]})");
  ASSERT_NE(go, nullptr);
  EXPECT_TRUE(log.OfType(LogType::Error).empty()) << log.OfType(LogType::Error)[0].message;

  auto* cam = go->GetTransform()->Find("Camera")->GetGameObject()->GetComponent<Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->FieldOfView(), 45);
  EXPECT_EQ(cam->ClearFlags(), CameraClearFlags::SolidColor);
  EXPECT_EQ(cam->CullingMask(), 7u);
  EXPECT_EQ(cam->Depth(), 2);
  EXPECT_EQ(cam->FarClipPlane(), 200);
  EXPECT_NEAR(cam->BackgroundColor().g, 0x20 / 255.0f, 1e-4f);

  GameObject* glass = go->GetTransform()->Find("Glass")->GetGameObject();
  EXPECT_EQ(glass->GetComponent<MeshFilter>()->SharedMesh(), Mesh::Shared("Sphere"));
  auto* r = glass->GetComponent<MeshRenderer>();
  EXPECT_FALSE(r->Enabled());
  ASSERT_NE(r->SharedMaterial(), nullptr);
  EXPECT_EQ(r->SharedMaterial()->GetKind(), Material::Kind::Unlit);
  EXPECT_TRUE(r->SharedMaterial()->IsTransparent());
  EXPECT_FALSE(r->SharedMaterial()->Fogged());
  EXPECT_NEAR(r->SharedMaterial()->GetColor().a, 128 / 255.0f, 1e-3f);
  EXPECT_EQ(Resources::LoadAsset<Material>("Materials/Glass"), r->SharedMaterial()) << "materials are shared";

  EXPECT_NEAR(go->GetTransform()->Find("Sun")->GetGameObject()->GetComponent<Light>()->Intensity(), 0.8f, 1e-6f);
  auto* ps = go->GetTransform()->Find("Confetti")->GetGameObject()->GetComponent<ParticleSystem>();
  ASSERT_EQ(ps->settings.bursts.size(), 1u);
  EXPECT_EQ(ps->settings.bursts[0].count, 12);
  EXPECT_EQ(ps->settings.gravityModifier, 0.5f);
  EXPECT_FALSE(ps->IsPlaying()) << "playOnAwake was read before the system woke";

  EXPECT_TRUE(RenderSettings::Fog());
  EXPECT_EQ(RenderSettings::GetFogMode(), FogMode::Exponential);
  EXPECT_NEAR(RenderSettings::FogDensity(), 0.05f, 1e-6f);
  ASSERT_NE(RenderSettings::Skybox(), nullptr);
  EXPECT_EQ(RenderSettings::Skybox()->GetKind(), Material::Kind::Sky);
  EXPECT_EQ(RenderSettings::Skybox()->SkyTop(), Color::Blue());
}

TEST_F(RenderComponentsTest, SerializedRenderComponentsBuildTheSameAgain) {
  GameObject* go = Build(R"({"name": "Box", "components": [{"type": "MeshFilter", "mesh": "Cube"},
    {"type": "MeshRenderer", "material": "Materials/Glass"}, {"type": "Camera", "depth": 3}]})");
  ASSERT_NE(go, nullptr);
  Json saved = Resources::Serialize(go);
  GameObject* copy = Resources::InstantiateJson(saved, "copy.json", nullptr, &world);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetComponent<MeshFilter>()->SharedMesh(), Mesh::Shared("Cube"));
  EXPECT_EQ(copy->GetComponent<MeshRenderer>()->SharedMaterial(), Resources::LoadAsset<Material>("Materials/Glass"));
  EXPECT_EQ(copy->GetComponent<Camera>()->Depth(), 3);
}

TEST_F(RenderComponentsTest, MissingAssetsGiveOneErrorNamingThemAndAPlaceholder) {
  struct Case {
    const char* json;
    const char* named;
  };
  const Case cases[] = {
      {R"({"components": [{"type": "MeshRenderer", "material": "Materials/Gone"}]})", "Materials/Gone"},
      {R"({"components": [{"type": "MeshRenderer", "material": "Materials/Textured"}]})", "Textures/Nope"},
      {R"({"components": [{"type": "MeshFilter", "mesh": "Teapot"}]})", "Teapot"},
      {R"({"components": [{"type": "MeshRenderer", "material": "Materials/Typo"}]})", "colour"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    GameObject* go = Build(c.json);
    ASSERT_NE(go, nullptr) << c.json;
    auto errors = log.OfType(LogType::Error);
    ASSERT_EQ(errors.size(), 1u) << c.json << ": " << (errors.empty() ? "" : errors.back().message)
                                 << (log.Entries().empty() ? "" : log.Entries().back().message);
    EXPECT_NE(errors[0].message.find(c.named), std::string::npos) << errors[0].message;
  }
  EXPECT_EQ(Resources::LoadAsset<Material>("Materials/Textured")->MainTexture(), Texture::Placeholder());
}

}  // namespace

namespace {

TEST(ShippedMaterialsTest, EveryMaterialFileLoadsCleanly) {
  RegisterRenderComponents();
  Resources::SetRoot("");  // the project's own assets
  std::filesystem::path dir = std::filesystem::path(Resources::Root()) / "Resources/Materials";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    LogCapture log;
    std::string path = "Materials/" + entry.path().stem().string();
    auto m = Resources::LoadAsset<Material>(path);
    ASSERT_NE(m, nullptr) << path;
    EXPECT_TRUE(log.OfType(LogType::Error).empty()) << path << ": " << log.OfType(LogType::Error)[0].message;
    ++count;
  }
  EXPECT_GT(count, 0);
  auto sky = Resources::LoadAsset<Material>("Materials/Sky");
  EXPECT_EQ(sky->GetKind(), Material::Kind::Sky);
}

}  // namespace
