// The renderer's choices (what is drawn, in which order) checked through the
// null backend, which records what it was asked and needs no context.
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

using namespace engine;

namespace {

// Gives each test its own world, a renderer on a null backend, and helpers to place cameras and
// cubes. Tests set up the scene, call Draw() and read what the backend recorded.
class RendererTest : public ::testing::Test {
 protected:
  RendererTest() : renderer(std::make_unique<NullBackend>()) {
    // The cast holds because the renderer was just built with a NullBackend. The renderer owns it;
    // this pointer only borrows.
    backend = static_cast<NullBackend*>(&renderer.Backend());
    // Settings made with no world current are shared by the process, so they are reset before and
    // after each test to keep a sky or fog from reaching the next.
    RenderSettings::Reset();
    world.Get<UiDrawList>().Clear();
  }
  ~RendererTest() override {
    RenderSettings::Reset();
    world.Get<UiDrawList>().Clear();
  }
  // The default place is 10 units behind the origin, so a cube at z = 0 lies 10 units ahead.
  Camera* AddCamera(Vector3 at = {0, 0, -10}) {
    GameObject* go = world.CreateGameObject("Camera");
    go->GetTransform()->SetPosition(at);
    return go->AddComponent<Camera>();
  }
  MeshRenderer* AddCube(const char* name, Vector3 at, Color color) {
    GameObject* go = world.CreateGameObject(name);
    go->GetTransform()->SetPosition(at);
    go->AddComponent<MeshFilter>(Mesh::Shared("Cube"));
    // A new material for every cube lets a test recognise the cube in the recorded frame by its
    // material pointer.
    return go->AddComponent<MeshRenderer>(Material::Create(color));
  }
  const NullBackend::Frame& Draw() {
    // Every call renders a complete new frame, so a test can change one thing and draw again.
    renderer.Render(world, 100, 200);
    return backend->LastFrame();
  }

  World world;
  Renderer renderer;
  NullBackend* backend;
};

// Three of the four cubes drop out for different reasons: b is disabled, c sits on an inactive
// object and d has no mesh.
TEST_F(RendererTest, DrawsEnabledRenderersOnVisibleLayersOfActiveObjects) {
  Camera* cam = AddCamera();
  MeshRenderer* a = AddCube("a", {0, 0, 0}, Color::Red());
  MeshRenderer* b = AddCube("b", {1, 0, 0}, Color::Red());
  MeshRenderer* c = AddCube("c", {2, 0, 0}, Color::Red());
  AddCube("d", {3, 0, 0}, Color::Red())->GetGameObject()->GetComponent<MeshFilter>()->SetSharedMesh(nullptr);
  b->SetEnabled(false);
  c->GetGameObject()->SetActive(false);
  EXPECT_EQ(Draw().meshes.size(), 1u);
  EXPECT_EQ(backend->LastFrame().meshes[0].material, a->SharedMaterial().get());

  a->GetGameObject()->SetLayer(3);
  // All bits set but bit 3, so the camera draws every layer except the one a has just moved to.
  cam->SetCullingMask(~(1u << 3));
  EXPECT_TRUE(Draw().meshes.empty());
  cam->SetEnabled(false);
  const auto& frame = Draw();
  EXPECT_EQ(frame.clears, 1) << "no camera: the frame is cleared to black";
  EXPECT_EQ(frame.lastClearColor, Color::Black());
}

TEST_F(RendererTest, RendererWithoutAMaterialShowsTheMagentaPlaceholder) {
  AddCamera();
  AddCube("lost", {0, 0, 0}, Color::Red())->SetSharedMaterial(nullptr);
  const auto& meshes = Draw().meshes;
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].material, Material::Missing().get());
  EXPECT_EQ(Material::Missing()->GetColor(), Color(1, 0, 1, 1));
}

// With the camera at z = -10 the depths are near 10, flagged 15, far 20 and wall 30. The opaque
// wall comes first, then the other three by falling depth.
TEST_F(RendererTest, OpaqueFirstThenTransparentFromFarToNear) {
  AddCamera();
  MeshRenderer* nearGlass = AddCube("near", {0, 0, 0}, {1, 1, 1, 0.5f});
  MeshRenderer* wall = AddCube("wall", {0, 0, 20}, Color::Blue());
  MeshRenderer* farGlass = AddCube("far", {0, 0, 10}, {1, 1, 1, 0.5f});
  MeshRenderer* flagged = AddCube("flagged", {0, 0, 5}, Color::White());
  // White is fully opaque, so this cube counts as transparent through the flag and not through its
  // alpha.
  flagged->GetMaterial()->SetTransparent(true);
  const auto& meshes = Draw().meshes;
  ASSERT_EQ(meshes.size(), 4u);
  EXPECT_EQ(meshes[0].material, wall->SharedMaterial().get());
  EXPECT_EQ(meshes[1].material, farGlass->SharedMaterial().get());
  EXPECT_EQ(meshes[2].material, flagged->SharedMaterial().get());
  EXPECT_EQ(meshes[3].material, nearGlass->SharedMaterial().get());
  EXPECT_EQ(renderer.LastFrame().opaque, 1);
  EXPECT_EQ(renderer.LastFrame().transparent, 3);
}

// The default flags ask for the sky, which is why the first draw falls back to the background
// colour and the second, once a sky is set, does not.
TEST_F(RendererTest, ClearFlagsChooseSkyColourOrNothing) {
  Camera* cam = AddCamera();
  cam->SetBackgroundColor(Color::Green());
  EXPECT_EQ(Draw().skies, 0) << "no sky material: clear to the colour";
  EXPECT_EQ(backend->LastFrame().lastClearColor, Color::Green());
  RenderSettings::SetSkybox(Material::CreateSky(Color::Blue(), Color::White(), Color::Gray()));
  EXPECT_EQ(Draw().skies, 1);
  cam->SetClearFlags(CameraClearFlags::SolidColor);
  EXPECT_EQ(Draw().skies, 0);
  cam->SetClearFlags(CameraClearFlags::Nothing);
  EXPECT_EQ(Draw().clears, 0);
}

TEST_F(RendererTest, UiListIsDrawnOnceAndCleared) {
  AddCamera();
  UiQuad q;
  world.Get<UiDrawList>().Add(q);
  world.Get<UiDrawList>().Add(q);
  EXPECT_EQ(Draw().uiQuads, 2);
  // The list is emptied by drawing it, so the following draw has no quads unless some are added.
  EXPECT_EQ(world.Get<UiDrawList>().Size(), 0u);
  EXPECT_EQ(Draw().uiQuads, 0);
}

TEST_F(RendererTest, ParticlesAreDrawnAsOneQuadEach) {
  AddCamera();
  GameObject* go = world.CreateGameObject("Sparks");
  auto* ps = go->AddComponent<ParticleSystem>();
  // Without this the system could start by itself and the count would not be exactly the seven
  // emitted below.
  ps->settings.playOnAwake = false;
  ps->Emit(7);
  EXPECT_EQ(Draw().billboardQuads, 7);
  EXPECT_EQ(renderer.LastFrame().particles, 7);
  ps->SetEnabled(false);
  EXPECT_EQ(Draw().billboardQuads, 0);
}

// Both cubes are first given the same material. GetMaterial() then gives a its own copy, so
// turning that green leaves the shared one, and with it b, red.
TEST_F(RendererTest, GetMaterialCopiesOnceSoOthersKeepTheSharedColour) {
  auto shared = Material::Create(Color::Red());
  MeshRenderer* a = AddCube("a", {0, 0, 0}, Color::Red());
  MeshRenderer* b = AddCube("b", {0, 0, 0}, Color::Red());
  a->SetSharedMaterial(shared);
  b->SetSharedMaterial(shared);
  Material* own = a->GetMaterial();
  own->SetColor(Color::Green());
  EXPECT_EQ(a->GetMaterial(), own) << "the copy is made once";
  EXPECT_EQ(shared->GetColor(), Color::Red());
  EXPECT_EQ(b->SharedMaterial()->GetColor(), Color::Red());
}

TEST_F(RendererTest, CameraProjectsWorldPointsToScreenPixels) {
  Camera* cam = AddCamera({0, 0, -10});
  // The projection uses the screen size, which is set here so that the middle is pixel (50, 100).
  Screen::SetSize(100, 200);
  Vector3 centre = cam->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, 50, 1e-3f);
  EXPECT_NEAR(centre.y, 100, 1e-3f);
  // z carries the distance in front of the camera: from -10 to 0 is 10. ScreenToWorldPoint() below
  // needs it to find the way back to the same point.
  EXPECT_NEAR(centre.z, 10, 1e-3f);
  Vector3 right = cam->WorldToScreenPoint({1, 2, 0});
  EXPECT_GT(right.x, 50);
  EXPECT_GT(right.y, 100) << "y up on screen";
  Vector3 back = cam->ScreenToWorldPoint(right);
  EXPECT_NEAR(back.x, 1, 1e-3f);
  EXPECT_NEAR(back.y, 2, 1e-3f);
  EXPECT_NEAR(back.z, 0, 1e-3f);
  Vector3 dir = cam->ScreenPointToDirection({50, 100});
  EXPECT_NEAR(dir.z, 1, 1e-4f);
  EXPECT_EQ(Camera::Main(), cam);
  // The screen size outlives the test's world, so it is set to 1125 x 2436 again for the tests
  // that follow.
  Screen::SetSize(1125, 2436);
}

// Walks through the choice of main camera as cameras are disabled, deactivated, destroyed and
// brought back. A tagged, usable camera wins over an untagged one even if that was created
// earlier.
TEST_F(RendererTest, MainCameraIsTheFirstUsableTaggedOneElseTheFirstUsable) {
  World::SetCurrent(&world);
  Camera* first = AddCamera();
  Camera* tagged = AddCamera();
  Camera* laterTagged = AddCamera();
  tagged->GetGameObject()->SetTag("MainCamera");
  laterTagged->GetGameObject()->SetTag("MainCamera");
  World other;
  // A tagged camera in a second world, which must not be picked while the first world is current.
  other.CreateGameObject("Elsewhere")->AddComponent<Camera>()->GetGameObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::Main(), tagged) << "the earliest tagged one, of this world only";

  tagged->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), laterTagged);
  laterTagged->GetGameObject()->SetActive(false);
  EXPECT_EQ(Camera::Main(), first) << "no usable tagged camera: the first usable one";
  // Enabled again, the earlier tagged camera takes over at once: the choice follows the present
  // state and does not stick to the last answer.
  tagged->SetEnabled(true);
  EXPECT_EQ(Camera::Main(), tagged);

  // Checked before any frame has run, so the object is only marked for destruction at this point.
  Object::Destroy(tagged->GetGameObject());
  EXPECT_EQ(Camera::Main(), first) << "one waiting to be destroyed is gone already";
  world.Frame(1.0f / 60);
  Object::Destroy(first->GetGameObject());
  world.Frame(1.0f / 60);
  // Both first and tagged are destroyed and laterTagged is inactive, which leaves no usable camera
  // and a null result.
  EXPECT_EQ(Camera::Main(), nullptr);
  laterTagged->GetGameObject()->SetActive(true);
  EXPECT_EQ(Camera::Main(), laterTagged);
  // The current world is a global pointer; it is cleared before the fixture's world goes away.
  World::SetCurrent(nullptr);
}

}  // namespace

// Two worlds set their lighting in turn, each inside a scope that makes it current, and neither
// may see the other's values.
TEST(RenderSettingsTest, EachWorldIsLitByItsOwnAndANewWorldByTheDefaults) {
  World::SetCurrent(nullptr);
  // Taken from a fresh State, so the test does not repeat the numbers of the defaults.
  const Color defaults = RenderSettings::State{}.ambient;
  World game;
  {
    World::CurrentScope scope(game);
    RenderSettings::SetAmbientLight(Color::Red());
    RenderSettings::SetFog(true);
  }
  World viewer;
  {
    World::CurrentScope scope(viewer);
    EXPECT_EQ(RenderSettings::AmbientLight(), defaults) << "the other world's lighting is not this one's";
    RenderSettings::SetAmbientLight(Color::Blue());
  }
  // Of() names its world, so both can be compared here outside the scopes.
  EXPECT_EQ(RenderSettings::Of(game).ambient, Color::Red());
  EXPECT_TRUE(RenderSettings::Of(game).fog);
  EXPECT_EQ(RenderSettings::Of(viewer).ambient, Color::Blue());
  EXPECT_FALSE(RenderSettings::Of(viewer).fog);
  {
    World::CurrentScope scope(game);
    // Resets game alone, as the current world; the blue set in viewer has to survive it.
    RenderSettings::Reset();
    EXPECT_EQ(RenderSettings::AmbientLight(), defaults);
  }
  EXPECT_EQ(RenderSettings::Of(viewer).ambient, Color::Blue());
  World::SetCurrent(nullptr);
}
