/*
 * Checks the registered loaders and components by building game objects from JSON and comparing
 * the results with the data and the error log. The fixture tests work on small asset files written
 * to a temporary folder, so they can provoke faults and count the errors; the later tests load the
 * project's own materials, broken models and particle effects and expect no errors. The resource
 * root and the render settings are shared by the whole process, so each test has its root set
 * before it loads anything.
 */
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

// Each test gets a fresh object, with its own World. TearDown runs before the members are
// destroyed, so the objects in the World outlive the files they came from.
class RenderComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRenderComponents();
    // The process id keeps test processes that run at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("dh_render_assets_" + std::to_string(getpid()));
    fs::create_directories(root / "Resources/Materials");
    Write("Resources/Materials/Glass.json",
          R"({"kind": "Unlit", "color": "#FF000080", "fogged": false, "transparent": true})");
    Write("Resources/Materials/Sky.json", R"({"kind": "Sky", "skyTop": "#0000FF", "skyHorizon": "#FFFFFF"})");
    Write("Resources/Materials/Textured.json", R"({"texture": "Textures/Nope"})");
    Write("Resources/Materials/Typo.json", R"({"colour": "#FF0000"})");
    fs::create_directories(root / "Resources/Meshes");
    Write("Resources/Meshes/Wedge.json",
          R"({"positions": [0, 0, 0, 0, 1, 0, 1, 0, 0], "indices": [0, 1, 2], "normals": [0, 0, -1, 0, 0, -1, 0, 0, -1],
              "colors": [1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1], "uvs": [0, 0, 0, 1, 1, 0]})");
    Write("Resources/Meshes/Stray.json", R"({"positions": [0, 0, 0, 0, 1, 0, 1, 0, 0], "indices": [0, 1, 3]})");
    Write("Resources/Meshes/Short.json", R"({"positions": [0, 0, 0, 0, 1, 0, 1, 0, 0], "indices": [0, 1, 2], "normals": [0, 1, 0]})");
    Write("Resources/Meshes/Ragged.json", R"({"positions": [0, 0, 0, 0, 1], "indices": [0, 1, 2]})");
    Write("Resources/Meshes/Nothing.json", R"({"indices": [0, 1, 2]})");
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

// One scene sets fields on the components, and the values are read back without running a frame,
// so they have to be in place as soon as the build returns.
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
  // The message after << is evaluated only when the check fails, so [0] is not reached on an empty
  // list.
  EXPECT_TRUE(log.OfType(LogType::Error).empty()) << log.OfType(LogType::Error)[0].message;

  auto* cam = go->GetTransform()->Find("Camera")->GetGameObject()->GetComponent<Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->FieldOfView(), 45);
  EXPECT_EQ(cam->ClearFlags(), CameraClearFlags::SolidColor);
  EXPECT_EQ(cam->CullingMask(), 7u);
  EXPECT_EQ(cam->Depth(), 2);
  EXPECT_EQ(cam->FarClipPlane(), 200);
  // Green is the middle pair of #102030: 0x20 is 32, and 32 / 255 is about 0.125.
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

  // The component passes its fields on to the global RenderSettings, which is where they are read
  // here; the fixture resets them so that they do not leak into other tests.
  EXPECT_TRUE(RenderSettings::Fog());
  EXPECT_EQ(RenderSettings::GetFogMode(), FogMode::Exponential);
  EXPECT_NEAR(RenderSettings::FogDensity(), 0.05f, 1e-6f);
  ASSERT_NE(RenderSettings::Skybox(), nullptr);
  EXPECT_EQ(RenderSettings::Skybox()->GetKind(), Material::Kind::Sky);
  EXPECT_EQ(RenderSettings::Skybox()->SkyTop(), Color::Blue());
}

// First a good file, then one file for each of several faults. A fault must give null and a single
// error that names the file.
TEST_F(RenderComponentsTest, MeshFilesLoadWhereNoPrimitiveHasTheShape) {
  LogCapture log;
  GameObject* go = Build(R"({"name": "Piece", "components": [{"type": "MeshFilter", "mesh": "Meshes/Wedge"}]})");
  ASSERT_NE(go, nullptr);
  EXPECT_TRUE(log.OfType(LogType::Error).empty());
  const auto& mesh = go->GetComponent<MeshFilter>()->SharedMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh, Resources::LoadAsset<Mesh>("Meshes/Wedge")) << "one copy, cached by path";
  EXPECT_EQ(mesh->positions, (std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}));
  EXPECT_EQ(mesh->indices, (std::vector<std::uint32_t>{0, 1, 2}));
  // The flat lists are cut by stride: normal 2 is numbers 6 to 8, colour 1 is numbers 4 to 7 and
  // uv 1 is numbers 2 and 3, counting from 0.
  EXPECT_EQ(mesh->normals[2], Vector3(0, 0, -1));
  EXPECT_EQ(mesh->colors[1], Color::Green());
  EXPECT_EQ(mesh->uvs[1], Vector2(0, 1));

  struct Case {
    const char* path;
    const char* fault;
  };
  // The loader prints the index as a float, 3.000000, so "holds 3" matches its beginning.
  const Case faults[] = {{"Meshes/Stray", "holds 3"},
                         {"Meshes/Short", "one entry for each of the 3 positions"},
                         {"Meshes/Ragged", "3 for each entry"},
                         {"Meshes/Nothing", "needs \"positions\""}};
  for (const Case& c : faults) {
    log.Clear();
    EXPECT_EQ(Resources::LoadAsset<Mesh>(c.path), nullptr) << c.path;
    ASSERT_EQ(log.OfType(LogType::Error).size(), 1u) << c.path;
    EXPECT_TRUE(log.Contains(LogType::Error, std::string(c.path) + ".json: ")) << log.Entries().back().message;
    EXPECT_TRUE(log.Contains(LogType::Error, c.fault)) << log.Entries().back().message;
  }
}

// Saves an object and builds it again in the same World. The assets are compared by pointer, so
// the saved data has to lead back to the same shared mesh and material, not to equal copies.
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

// A bad asset must not stop the object from being built. Each case fails at a different point: no
// material file, a material whose texture is missing, a name that is neither a primitive nor a
// file, and an unknown key in a material.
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

// Loads each JSON file in the project's material folder, so a misspelt key or a missing texture in
// the shipped data fails here.
TEST(ShippedMaterialsTest, EveryMaterialFileLoadsCleanly) {
  RegisterRenderComponents();
  Resources::SetRoot("");  // the project's own assets
  std::filesystem::path dir = std::filesystem::path(Resources::Root()) / "Resources/Materials";
  // directory_iterator throws on a missing folder, so this stops the test with a readable message
  // first.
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
  // An empty folder would otherwise pass without checking anything.
  EXPECT_GT(count, 0);
  auto sky = Resources::LoadAsset<Material>("Materials/Sky");
  EXPECT_EQ(sky->GetKind(), Material::Kind::Sky);
}

}  // namespace

namespace {

// Signed volume by tetrahedra from the origin: a closed mesh facing outwards
// gives its volume.
double Volume(const Mesh& m, Vector3 offset) {
  // A triangle and the origin span a tetrahedron of volume dot(a, cross(b, c)) / 6, negative when
  // the triangle faces the origin. The corners (1,0,0), (0,1,0), (0,0,1) give 1/6. On a closed
  // mesh the offset does not change the sum beyond rounding, as the parts outside cancel.
  double v = 0;
  for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
    const Vector3 a = m.positions[m.indices[t * 3]] + offset, b = m.positions[m.indices[t * 3 + 1]] + offset,
                  c = m.positions[m.indices[t * 3 + 2]] + offset;
    v += Vector3::Dot(a, Vector3::Cross(b, c)) / 6.0;
  }
  return v;
}

// Checks that each fragment faces outwards and is centred on its own origin, and that for a model
// with a known volume the fragments add up to it.
TEST(ShippedMeshesTest, BrokenModelsAreFragmentsThatFillTheWhole) {
  RegisterRenderComponents();
  Resources::SetRoot("");
  struct Case {
    const char* path;
    std::size_t fragments;
    double whole;  // 0: not checked here (the tool checks it against its parts)
  };
  // The ball is a sphere of radius 0.5: 4/3 pi times 0.5 cubed is about 0.524.
  const Case cases[] = {{"Fractured/SoilBall", 14, 4.0 / 3.0 * Mathf::PI * 0.125}, {"Fractured/Shovel", 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    World world;
    LogCapture log;
    GameObject* root = Resources::Instantiate(Resources::Load(c.path), nullptr, &world);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log.OfType(LogType::Error).empty()) << log.OfType(LogType::Error)[0].message;
    ASSERT_EQ(root->GetTransform()->ChildCount(), static_cast<int>(c.fragments));
    double total = 0;
    for (Transform* child : root->GetTransform()->Children()) {
      const auto& mesh = child->GetGameObject()->GetComponent<MeshFilter>()->SharedMesh();
      ASSERT_NE(mesh, nullptr) << child->Name();
      const double own = Volume(*mesh, Vector3::Zero());
      // A fragment wound inside out gives a negative volume. The value is also the divisor of the
      // centre check below.
      EXPECT_GT(own, 0) << child->Name() << " faces outwards";
      // Centred on its own centre of mass, so a body spins about it: the
      // first moments vanish.
      Vector3 moment;
      for (std::size_t t = 0; t < mesh->TriangleCount(); ++t) {
        const Vector3 a = mesh->positions[mesh->indices[t * 3]], b = mesh->positions[mesh->indices[t * 3 + 1]],
                      d = mesh->positions[mesh->indices[t * 3 + 2]];
        // The tetrahedron's centre is (0 + a + b + d) / 4 and its volume is the triple product /
        // 6, so their product has the divisor 24.
        moment += (a + b + d) * (Vector3::Dot(a, Vector3::Cross(b, d)) / 24.0f);
      }
      // Moment divided by volume is the centre of mass, so its length is the distance from the
      // fragment's origin.
      EXPECT_LT(moment.Magnitude() / own, 2e-3) << child->Name();
      total += Volume(*mesh, child->LocalPosition());
    }
    if (c.whole > 0) {
      EXPECT_NEAR(total, c.whole, c.whole * 1e-3);
    }
  }
}

}  // namespace

namespace {

TEST(ShippedParticlesTest, DiggingEffectsLoadCleanlyAndPlayAsTheyAreShown) {
  RegisterRenderComponents();
  Resources::SetRoot("");
  struct Case {
    const char* path;
    bool looping;
  };
  for (const Case& c : {Case{"Particles/SoilSpray", true}, Case{"Particles/RockBurst", false},
                        Case{"Particles/SoilBallBurst", false}}) {
    SCOPED_TRACE(c.path);
    World world;
    LogCapture log;
    GameObject* root = Resources::Instantiate(Resources::Load(c.path), nullptr, &world);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log.OfType(LogType::Error).empty()) << log.OfType(LogType::Error)[0].message;
    auto* ps = root->GetTransform()->GetComponentInChildren<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    ASSERT_NE(ps->SharedMaterial(), nullptr);
    EXPECT_TRUE(ps->IsPlaying()) << "shown, it plays";
    world.RunFrames(6, 1.0f / 60);
    EXPECT_GT(ps->ParticleCount(), 0) << "something shows within the first frames";
    // A one-shot effect is done well before its spawner takes it away (5 s).
    world.RunFrames(150, 1.0f / 60);
    // By now 156 frames, or 2.6 s, have passed. A looping effect must still be alive, a one-shot
    // one must be over.
    EXPECT_EQ(ps->IsAlive(), c.looping);
    root->SetActive(false);
    // Hiding the object drops its particles at once, also those of a looping effect that is still
    // alive.
    EXPECT_EQ(ps->ParticleCount(), 0);
  }
}

}  // namespace
