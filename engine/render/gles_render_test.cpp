/*
 * Draws small scenes into an offscreen window and checks them by reading single pixels back, or by
 * the driver-call counts of the last frame. The fixture builds a world with one camera at z = -5
 * looking along +z; a test adds objects and settings, calls Render or Centre, and can then read
 * more pixels of that same frame with PixelAt. The window and renderer come from a shared context
 * and RenderSettings is global, so the settings are reset before and after a test, while the world
 * is new for each one. Two tests need no scene: one calls the shader builder directly, the other
 * runs the backend in a forked child that has no current context.
 */
#include <SDL.h>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/gles_backend.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_test_support.h"

using namespace engine;
using engine::testing_support::Near;
using engine::testing_support::OffscreenContext;
using engine::testing_support::Str;

namespace {

// All three channels differ and none is 0 or 1, so this cannot be mistaken for the pure colours
// the tests draw with, nor for a black, unlit surface.
const Color kBackground{0.1f, 0.2f, 0.3f, 1};

// googletest constructs a new fixture object for each test, so objects added to the world never
// leak into the next one. The window and renderer pointers are borrowed from OffscreenContext and
// are not released here.
class GlesRenderTest : public ::testing::Test {
 protected:
  // Where no GL context can be made, the skip returns from here with window, renderer and camera
  // still null. The test body is then not run, but TearDown is, so TearDown must not touch those
  // pointers.
  void SetUp() override {
    OffscreenContext& ctx = OffscreenContext::Get();
    if (!ctx.renderer) GTEST_SKIP() << ctx.failure;
    window = ctx.window.get();
    renderer = ctx.renderer.get();
    w = window->Width();
    h = window->Height();
    Screen::SetSize(w, h);
    RenderSettings::Reset();
    // Has to follow Reset, which would overwrite it. With no ambient light, a lit surface gets its
    // brightness from the test's own lights alone, so expected colours can be worked out by hand.
    RenderSettings::SetAmbientLight(Color::Black());
    world.Get<UiDrawList>().Clear();
    GameObject* cam = world.CreateGameObject("Camera");
    // The cube mesh is one unit wide, so a cube at the origin has its front face at z = -0.5,
    // which is 4.5 from the camera.
    cam->GetTransform()->SetPosition({0, 0, -5});
    camera = cam->AddComponent<Camera>();
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(kBackground);
  }
  void TearDown() override {
    RenderSettings::Reset();
    world.Get<UiDrawList>().Clear();
  }

  // The returned renderer belongs to the world and is the handle through which tests reach the
  // cube's transform and game object. The mesh is the shared one, so cubes added here can be drawn
  // together as instances.
  MeshRenderer* AddCube(Vector3 at, std::shared_ptr<Material> material, const char* name = "Cube") {
    GameObject* go = world.CreateGameObject(name);
    go->GetTransform()->SetPosition(at);
    go->AddComponent<MeshFilter>(Mesh::Shared("Cube"));
    return go->AddComponent<MeshRenderer>(std::move(material));
  }
  // Draws a complete new frame before reading. To compare several pixels of one frame, call this
  // once and use PixelAt for the rest. UI quads must be added again before another call, because
  // the renderer empties the list it drew. Row 0 is the bottom of the picture.
  Color Render(int x, int y) {
    renderer->Render(world, w, h);
    return window->PixelAt(x, y);
  }
  Color Centre() { return Render(w / 2, h / 2); }

  World world;
  Window* window = nullptr;
  Renderer* renderer = nullptr;
  Camera* camera = nullptr;
  int w = 0, h = 0;
};

TEST_F(GlesRenderTest, LitRedCubeFillsTheCentreAndLeavesTheBackground) {
  GameObject* sun = world.CreateGameObject("Sun");
  // The front face's normal is -z, straight against the light, so it gets the full intensity and
  // shows the material's colour unchanged.
  sun->AddComponent<Light>()->SetColor(Color::White());  // shines along +z, onto the cube's front face
  AddCube({0, 0, 0}, Material::Create(Color::Red()));
  Color centre = Centre();
  EXPECT_TRUE(Near(centre, Color::Red())) << Str(centre);
  Color corner = window->PixelAt(1, 1);
  EXPECT_TRUE(Near(corner, kBackground)) << Str(corner);
}

TEST_F(GlesRenderTest, LightingUsesAmbientAndTheLightsAngle) {
  RenderSettings::SetAmbientLight({0.2f, 0.2f, 0.2f, 1});
  GameObject* sun = world.CreateGameObject("Sun");
  auto* light = sun->AddComponent<Light>();
  light->SetColor(Color::White());
  light->SetIntensity(0.5f);
  // 60 degrees off the face normal: half the light reaches the face.
  sun->GetTransform()->SetEulerAngles({0, 60, 0});
  AddCube({0, 0, 0}, Material::Create(Color::White()));
  Color c = Centre();
  // Ambient 0.2 plus intensity 0.5 times cos 60 = 0.5 gives 0.2 + 0.25 = 0.45.
  EXPECT_TRUE(Near(c, {0.45f, 0.45f, 0.45f, 1}, 0.03f)) << Str(c);
}

TEST_F(GlesRenderTest, ToonShadingFoldsTheLightIntoALitAndAShadeBand) {
  RenderSettings::SetAmbientLight({0.2f, 0.2f, 0.2f, 1});
  GameObject* sun = world.CreateGameObject("Sun");
  auto* light = sun->AddComponent<Light>();
  light->SetColor(Color::White());
  light->SetIntensity(0.5f);
  AddCube({0, 0, 0}, Material::Create(Color::White()));
  auto faceAt = [&](float degrees) {
    sun->GetTransform()->SetEulerAngles({0, degrees, 0});
    return Centre();
  };
  // Plain Lambert (the default): the angle shows in every step.
  const Color plainSteep = faceAt(60), plainFlat = faceAt(25);
  // Plain shading gives about 0.2 + 0.5 * 0.5 = 0.45 at 60 degrees and 0.2 + 0.5 * 0.906 = 0.65 at
  // 25, so the gap is well over the 0.05 asked for. This shows that the equal values below come
  // from the toon setting.
  EXPECT_GT(plainFlat.r, plainSteep.r + 0.05f) << Str(plainFlat) << " " << Str(plainSteep);
  // Toon: a face lit at 60 degrees and one lit at 25 are one band, and one
  // grazed at 85 degrees falls into the shade band, well below either.
  RenderSettings::SetToonShading(1);
  const Color steep = faceAt(60), flat = faceAt(25), grazed = faceAt(85);
  EXPECT_TRUE(Near(steep, flat, 0.01f)) << Str(steep) << " " << Str(flat);
  // Ambient is added outside the bands: 0.6 is 0.2 + 0.5 * 0.8 for the lit band, and 0.35 is 0.2 +
  // 0.5 * 0.3 for the shade band. At 85 degrees plain shading would leave only about 0.24.
  EXPECT_TRUE(Near(steep, {0.6f, 0.6f, 0.6f, 1}, 0.03f)) << Str(steep);
  EXPECT_TRUE(Near(grazed, {0.35f, 0.35f, 0.35f, 1}, 0.03f)) << Str(grazed);
}

TEST_F(GlesRenderTest, RimLightBrightensTheOutlineOfAnUprightShapeAndNotItsMiddle) {
  GameObject* sun = world.CreateGameObject("Sun");
  sun->AddComponent<Light>()->SetColor(Color::White());  // along +z, from behind the camera
  GameObject* ball = world.CreateGameObject("Ball");
  ball->GetTransform()->SetLocalScale({3, 3, 3});
  ball->AddComponent<MeshFilter>(Mesh::Shared("Sphere"));
  // Mid grey leaves headroom above the lit colour. On a white ball the channels could already be
  // at 1 and a rim could not show as brighter.
  ball->AddComponent<MeshRenderer>(Material::Create({0.5f, 0.5f, 0.5f, 1}));
  renderer->Render(world, w, h);
  // The leftmost pixel of the ball on the middle row, a step inside.
  int edge = -1;
  // The loop ends at the first pixel that is not background, because edge then stops being
  // negative. A hit gives at least 1, so -1 afterwards means that nothing was found in the left
  // half of the row.
  for (int x = 0; x < w / 2 && edge < 0; ++x)
    if (!Near(window->PixelAt(x, h / 2), kBackground, 0.03f)) edge = x + 1;
  ASSERT_GT(edge, 0) << "the ball is not on screen";
  // These must be read before the second Render, since PixelAt sees the latest frame. The edge
  // column stays valid because neither the ball nor the camera moves in between.
  const Color plainEdge = window->PixelAt(edge, h / 2), plainMiddle = window->PixelAt(w / 2, h / 2);
  RenderSettings::SetRimLight(1);
  renderer->Render(world, w, h);
  const Color rimEdge = window->PixelAt(edge, h / 2), rimMiddle = window->PixelAt(w / 2, h / 2);
  EXPECT_GT(rimEdge.r, plainEdge.r + 0.1f) << Str(rimEdge) << " " << Str(plainEdge);
  EXPECT_TRUE(Near(rimMiddle, plainMiddle, 0.01f)) << Str(rimMiddle) << " " << Str(plainMiddle);
}

TEST_F(GlesRenderTest, ATrenchShadeDarkensWhatLiesBelowTheMeshsOwnGroundLevel) {
  // A quad facing the camera stands for dug ground: its local y runs from
  // -0.5 to 0.5, so its lower half lies "below" where the mesh started.
  auto soil = Material::Create({0.8f, 0.8f, 0.8f, 1}, Material::Kind::Unlit);
  soil->SetTrenchShade(0.5f, 0.5f);
  GameObject* ground = world.CreateGameObject("Ground");
  ground->GetTransform()->SetLocalScale({4, 4, 1});
  ground->AddComponent<MeshFilter>(Mesh::Shared("Quad"));
  ground->AddComponent<MeshRenderer>(soil);
  renderer->Render(world, w, h);
  // 4 units high at 5 in front of a 60-degree camera: local y = 0.25 is a
  // quarter of the screen's half height above the middle.
  const int quarter = static_cast<int>(h / 2 * (1.0f / (5 * std::tan(30 * Mathf::Deg2Rad))));
  // The view reaches 5 * tan 30 = 2.89 units above the middle, so the offset stands for one world
  // unit, about 0.35 of the half height. The quad is scaled by 4, which makes that unit 0.25 in
  // local y; half of it is 0.125 and one and a half times it 0.375.
  const Color above = window->PixelAt(w / 2, h / 2 + quarter);
  const Color shallow = window->PixelAt(w / 2, h / 2 - quarter / 2);  // local y about -0.125
  const Color deep = window->PixelAt(w / 2, h / 2 - quarter * 3 / 2);  // about -0.375
  EXPECT_TRUE(Near(above, {0.8f, 0.8f, 0.8f, 1}, 0.02f)) << Str(above);
  // Brightness drops by the local depth with these settings: at 0.125 below, 0.8 * 0.875 = 0.7,
  // and at 0.375 below, 0.8 * 0.625 = 0.5.
  EXPECT_TRUE(Near(shallow, {0.8f * 0.875f, 0.8f * 0.875f, 0.8f * 0.875f, 1}, 0.03f)) << Str(shallow);
  EXPECT_TRUE(Near(deep, {0.8f * 0.625f, 0.8f * 0.625f, 0.8f * 0.625f, 1}, 0.03f)) << Str(deep);

  // What counts is the mesh's own height, not where the object stands: the
  // same quad lowered as a whole, without the shade, is even.
  soil->SetTrenchShade(0, 0);
  ground->GetTransform()->SetPosition({0, -0.5f, 0});
  renderer->Render(world, w, h);
  // This pixel is at world y = -1. With the quad lowered by 0.5 that is local y = -0.125, still in
  // the lower half, so full brightness here shows that zero settings switch the shade off.
  EXPECT_TRUE(Near(window->PixelAt(w / 2, h / 2 - quarter), {0.8f, 0.8f, 0.8f, 1}, 0.02f));
}

TEST_F(GlesRenderTest, BackFacesAreCulledAndMirroredObjectsStillShowTheirOutside) {
  // A quad faces -z, towards the camera; turned around it shows its back.
  GameObject* quad = world.CreateGameObject("Quad");
  quad->AddComponent<MeshFilter>(Mesh::Shared("Quad"));
  quad->AddComponent<MeshRenderer>(Material::Create(Color::Green(), Material::Kind::Unlit));
  quad->GetTransform()->SetLocalScale({3, 3, 3});
  EXPECT_TRUE(Near(Centre(), Color::Green()));
  quad->GetTransform()->SetEulerAngles({0, 180, 0});
  EXPECT_TRUE(Near(Centre(), kBackground)) << "the back of a one-sided quad is not drawn";
  quad->SetActive(false);
  // A cube mirrored in x: the red front face must still be the one drawn,
  // not the inside of the back face behind it.
  MeshRenderer* cube = AddCube({0, 0, 0}, Material::Create(Color::Red()));
  // A negative scale on one axis reverses the winding of the triangles on screen, so the renderer
  // has to swap the side it culls. If it did not, the far face would show from inside; its normal
  // points along the light and ambient is black, so the centre would be dark instead of red. That
  // is why this cube is lit.
  cube->GetTransform()->SetLocalScale({-1, 1, 1});
  GameObject* sun = world.CreateGameObject("Sun");
  sun->AddComponent<Light>()->SetColor(Color::White());
  EXPECT_TRUE(Near(Centre(), Color::Red())) << Str(Centre());
}

TEST_F(GlesRenderTest, DisabledRendererDrawsNothing) {
  // Unlit, so no light is needed for the cube to be red. The second half of the test, with the
  // renderer enabled, shows that the first half found background only because of the switch.
  MeshRenderer* r = AddCube({0, 0, 0}, Material::Create(Color::Red(), Material::Kind::Unlit));
  r->SetEnabled(false);
  EXPECT_TRUE(Near(Centre(), kBackground));
  r->SetEnabled(true);
  EXPECT_TRUE(Near(Centre(), Color::Red()));
}

TEST_F(GlesRenderTest, SkyGradientFillsTheBackground) {
  camera->SetClearFlags(CameraClearFlags::Skybox);
  Color top{0, 0, 1, 1}, horizon{1, 1, 1, 1}, bottom{0, 1, 0, 1};
  RenderSettings::SetSkybox(Material::CreateSky(top, horizon, bottom));
  Color mid = Centre();
  EXPECT_TRUE(Near(mid, horizon, 0.05f)) << "eye level is the horizon colour " << Str(mid);
  // The top edge looks 30 degrees up (a 60-degree field of view): sin 30 = 0.5.
  Color up = window->PixelAt(w / 2, h - 1);
  // The blend follows the sine of the viewing angle, so the top edge is halfway from white to
  // blue, about (0.5, 0.5, 1). A blend by the angle itself would give a third here.
  EXPECT_TRUE(Near(up, Color::Lerp(horizon, top, 0.5f), 0.05f)) << Str(up);
  Color down = window->PixelAt(w / 2, 0);
  EXPECT_TRUE(Near(down, Color::Lerp(horizon, bottom, 0.5f), 0.05f)) << Str(down);
  // Without a sky material the camera clears to its colour.
  RenderSettings::SetSkybox(nullptr);
  EXPECT_TRUE(Near(Centre(), kBackground));
}

TEST_F(GlesRenderTest, TransparentObjectsBlendFromFarToNear) {
  camera->SetBackgroundColor(Color::Black());
  auto red = Material::Create({1, 0, 0, 0.5f}, Material::Kind::Unlit);
  auto green = Material::Create({0, 1, 0, 0.5f}, Material::Kind::Unlit);
  // The nearer one is created first, so drawing in creation order would be wrong.
  AddCube({0, 0, 0}, red, "near");
  AddCube({0, 0, 3}, green, "far");
  Color c = Centre();
  // Green first gives (0, 0.5, 0) over black; red at half strength over that gives (0.5, 0.25, 0).
  // Blending in the opposite order would give (0.25, 0.5, 0). The values also need one layer per
  // cube, so the back faces must stay culled.
  EXPECT_TRUE(Near(c, {0.5f, 0.25f, 0, 1}, 0.03f)) << Str(c);
}

TEST_F(GlesRenderTest, TransparentObjectBlendsOverAnOpaqueOne) {
  AddCube({0, 0, 3}, Material::Create(Color::Blue(), Material::Kind::Unlit), "wall");
  AddCube({0, 0, 0}, Material::Create({1, 0, 0, 0.5f}, Material::Kind::Unlit), "glass");
  Color c = Centre();
  // Half of the red glass over half of the blue wall. The wall has to be in the picture before the
  // glass is blended, otherwise background would show through in place of blue.
  EXPECT_TRUE(Near(c, {0.5f, 0, 0.5f, 1}, 0.03f)) << Str(c);
}

TEST_F(GlesRenderTest, FogTintsFarObjectsMoreThanNearOnes) {
  RenderSettings::SetFog(true);
  RenderSettings::SetFogColor(Color::White());
  RenderSettings::SetFogMode(FogMode::Linear);
  RenderSettings::SetFogStartDistance(10);
  RenderSettings::SetFogEndDistance(20);
  auto red = Material::Create(Color::Red(), Material::Kind::Unlit);
  MeshRenderer* cube = AddCube({0, 0, 10}, red);  // front face 14.5 from the camera
  Color far = Centre();
  // Linear fog keeps (20 - 14.5) / (20 - 10) = 0.55 of the object's colour, so red over white fog
  // becomes about (1, 0.45, 0.45).
  EXPECT_TRUE(Near(far, Color::Lerp(Color::White(), Color::Red(), 0.55f), 0.03f)) << Str(far);
  cube->GetTransform()->SetPosition({0, 0, 0});  // 4.5 away: before the fog starts
  EXPECT_TRUE(Near(Centre(), Color::Red()));
  RenderSettings::SetFog(false);
  cube->GetTransform()->SetPosition({0, 0, 10});
  EXPECT_TRUE(Near(Centre(), Color::Red())) << "fog off";
}

TEST_F(GlesRenderTest, ParticlesShowAfterABurstAndGoAfterTheirLifetime) {
  GameObject* go = world.CreateGameObject("Confetti");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->settings.playOnAwake = false;
  // Speed 0 keeps the particles at the emitter and size 2 makes them cover the centre pixel, so
  // random directions cannot change the result. Equal minimum and maximum values remove the other
  // random spread.
  ps->settings.startSpeedMin = ps->settings.startSpeedMax = 0;
  ps->settings.startSizeMin = ps->settings.startSizeMax = 2;
  ps->settings.startLifetimeMin = ps->settings.startLifetimeMax = 1;
  ps->settings.startColorA = ps->settings.startColorB = Color::Yellow();
  ps->settings.bursts = {{0, 30}};
  ps->Play();
  // The burst at time 0 is emitted inside Play itself; no frame of the world has run yet.
  EXPECT_EQ(ps->ParticleCount(), 30);
  Color c = Centre();
  EXPECT_TRUE(Near(c, Color::Yellow())) << Str(c);
  // 70 frames of 1/60 second are about 1.17 seconds, past the lifetime of exactly 1 second.
  world.RunFrames(70, 1.0f / 60);
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_TRUE(Near(Centre(), kBackground));
}

TEST_F(GlesRenderTest, CullingMaskHidesLayers) {
  MeshRenderer* r = AddCube({0, 0, 0}, Material::Create(Color::Red(), Material::Kind::Unlit));
  r->GetGameObject()->SetLayer(5);
  // Bit n of the mask stands for layer n: first every layer but 5 is drawn, then layer 5 alone.
  camera->SetCullingMask(~(1u << 5));
  EXPECT_TRUE(Near(Centre(), kBackground));
  camera->SetCullingMask(1u << 5);
  EXPECT_TRUE(Near(Centre(), Color::Red()));
}

// Corners run bottom left, top left, top right, bottom right in pixels with y upwards, and the
// texture coordinates follow the same order, so v = 0 lies on the bottom edge. The texture is left
// unset for the caller to fill in.
UiQuad Rect(float x0, float y0, float x1, float y1, Color c) {
  UiQuad q;
  q.position[0] = {x0, y0};
  q.position[1] = {x0, y1};
  q.position[2] = {x1, y1};
  q.position[3] = {x1, y0};
  q.uv[0] = {0, 0};
  q.uv[1] = {0, 1};
  q.uv[2] = {1, 1};
  q.uv[3] = {1, 0};
  q.color = c;
  return q;
}

TEST_F(GlesRenderTest, UiQuadCoversItsRectOverTheScene) {
  AddCube({0, 0, 0}, Material::Create(Color::Red(), Material::Kind::Unlit));
  world.Get<UiDrawList>().Add(Rect(20, 40, 60, 80, Color::Green()));
  renderer->Render(world, w, h);
  EXPECT_TRUE(Near(window->PixelAt(40, 60), Color::Green())) << "inside, over the cube";
  EXPECT_TRUE(Near(window->PixelAt(21, 41), Color::Green()));
  EXPECT_TRUE(Near(window->PixelAt(59, 79), Color::Green()));
  // Either colour is accepted because whether the cube reaches this column depends on the window
  // size. What matters is that the quad's green does not.
  EXPECT_TRUE(Near(window->PixelAt(18, 60), Color::Red()) || Near(window->PixelAt(18, 60), kBackground));
  EXPECT_FALSE(Near(window->PixelAt(40, 82), Color::Green())) << "above the rect";
  EXPECT_FALSE(Near(window->PixelAt(62, 60), Color::Green())) << "right of the rect";
  EXPECT_EQ(world.Get<UiDrawList>().Size(), 0u) << "the renderer clears the list it drew";
  renderer->Render(world, w, h);
  EXPECT_FALSE(Near(window->PixelAt(40, 60), Color::Green())) << "a frame without quads shows none";
}

TEST_F(GlesRenderTest, UiQuadsBlendAndClipAtTheirClipRect) {
  UiQuad clipped = Rect(10, 10, 80, 80, Color::White());
  // The four numbers are edges, not an origin with a size: white may cover x from 10 to 40 and y
  // from 10 to 50. Read as a size, the clip would reach x = 50, and the pixel at (41, 30) would be
  // white.
  clipped.clip = ClipRect{10, 10, 40, 50};
  world.Get<UiDrawList>().Add(Rect(0, 0, static_cast<float>(w), static_cast<float>(h), Color::Black()));
  world.Get<UiDrawList>().Add(clipped);
  world.Get<UiDrawList>().Add(Rect(60, 100, 80, 120, {1, 0, 0, 0.5f}));
  renderer->Render(world, w, h);
  EXPECT_TRUE(Near(window->PixelAt(39, 49), Color::White())) << "just inside the clip";
  EXPECT_TRUE(Near(window->PixelAt(41, 30), Color::Black())) << "right of the clip edge";
  EXPECT_TRUE(Near(window->PixelAt(20, 51), Color::Black())) << "above the clip edge";
  EXPECT_TRUE(Near(window->PixelAt(70, 110), {0.5f, 0, 0, 1}, 0.03f)) << "half-transparent over black";
}

TEST_F(GlesRenderTest, UiTexturesSampleBottomRowFirstAndCoverageAsAlpha) {
  auto tex = std::make_shared<Texture>(2, 2);
  tex->SetPixel(0, 0, Color::Red());
  tex->SetPixel(1, 0, Color::Green());
  tex->SetPixel(0, 1, Color::Blue());
  tex->SetPixel(1, 1, Color::White());
  // With filtering off, each of the four texels fills a flat 20 by 20 block of the 40 by 40 quad,
  // and the samples at 10 and 30 fall in the middle of the blocks.
  tex->SetFiltered(false);
  UiQuad q = Rect(0, 0, 40, 40, Color::White());
  q.texture = tex;
  auto glyph = std::make_shared<Texture>(1, 1, Texture::Format::Alpha8);
  glyph->Pixels()[0] = 255;
  UiQuad g = Rect(50, 0, 60, 10, Color::Red());
  g.texture = glyph;
  world.Get<UiDrawList>().Add(q);
  world.Get<UiDrawList>().Add(g);
  renderer->Render(world, w, h);
  EXPECT_TRUE(Near(window->PixelAt(10, 10), Color::Red()));
  EXPECT_TRUE(Near(window->PixelAt(30, 10), Color::Green()));
  EXPECT_TRUE(Near(window->PixelAt(10, 30), Color::Blue()));
  EXPECT_TRUE(Near(window->PixelAt(55, 5), Color::Red())) << "coverage texture tinted by the quad colour";
  // Changing the pixels and bumping the version uploads again.
  tex->SetPixel(0, 0, Color::Black());
  tex->MarkChanged();
  // The previous Render emptied the list, so the quad is added again; the glyph is not needed for
  // this check.
  world.Get<UiDrawList>().Add(q);
  renderer->Render(world, w, h);
  EXPECT_TRUE(Near(window->PixelAt(10, 10), Color::Black()));
}

TEST_F(GlesRenderTest, RepeatedObjectsDrawInOneCallEachInItsOwnColourAndPlace) {
  const Color colours[] = {Color::Red(), Color::Green(), Color::Blue(), {1, 1, 0, 1}};
  const Vector3 places[] = {{-0.6f, -1.2f, 0}, {0.6f, -1.2f, 0}, {-0.6f, 1.2f, 0}, {0.6f, 1.2f, 0}};
  std::vector<MeshRenderer*> cubes;
  for (int i = 0; i < 4; ++i) {
    cubes.push_back(AddCube(places[i], Material::Create(colours[i], Material::Kind::Unlit)));
    // At 0.8 wide and 0.6 off centre, the cubes leave a gap from x = -0.2 to 0.2, which the
    // background check at the middle relies on.
    cubes.back()->GetTransform()->SetLocalScale(Vector3::One() * 0.8f);
  }
  renderer->Render(world, w, h);
  // The counters describe the last finished frame, so they belong to the Render just above.
  // GlesBackend declares LastFrameCounters itself, hence the cast, which requires the renderer to
  // be running on that backend.
  const GlCounters& c = static_cast<GlesBackend&>(renderer->Backend()).LastFrameCounters();
  EXPECT_EQ(c.drawCalls, 1) << "four cubes differing only in colour";
  EXPECT_EQ(c.instances, 4);
  for (int i = 0; i < 4; ++i) {
    Vector3 p = camera->WorldToScreenPoint(places[i]);
    Color got = window->PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_TRUE(Near(got, colours[i])) << i << ": " << Str(got);
  }
  EXPECT_TRUE(Near(window->PixelAt(w / 2, h / 2), kBackground)) << "nothing between them";
}

// Meshes up to 65536 vertices go up with 16-bit indices, larger ones with
// 32-bit: a square whose corners are the mesh's last four vertices, behind
// unused ones at a point, shows only if neither kind of index is cut short.
TEST_F(GlesRenderTest, MeshesOnEitherSideOfSixteenBitIndicesDrawTheirLastVertices) {
  // The last indices are 3, 65535, 65536 and 131075. 65535 is the largest that fits in 16 bits.
  // Cut to 16 bits, 65536 would become 0, and the four corners of the largest mesh would become
  // vertices 0 to 3, which all lie at one point and draw nothing.
  for (std::size_t vertices : {std::size_t{4}, std::size_t{0x10000}, std::size_t{0x10001}, std::size_t{0x20004}}) {
    World scene;
    GameObject* cam = scene.CreateGameObject("Camera");
    cam->GetTransform()->SetPosition({0, 0, -5});
    auto* view = cam->AddComponent<Camera>();
    view->SetClearFlags(CameraClearFlags::SolidColor);
    view->SetBackgroundColor(kBackground);
    auto mesh = std::make_shared<Mesh>();
    mesh->positions.assign(vertices - 4, Vector3{-1, -1, 0});
    for (Vector3 corner : {Vector3{-1, -1, 0}, Vector3{-1, 1, 0}, Vector3{1, 1, 0}, Vector3{1, -1, 0}})
      mesh->positions.push_back(corner);
    auto first = static_cast<std::uint32_t>(vertices - 4);
    mesh->indices = {first, first + 1, first + 2, first, first + 2, first + 3};
    GameObject* go = scene.CreateGameObject("Square");
    go->AddComponent<MeshFilter>(mesh);
    auto material = Material::Create(Color::Green(), Material::Kind::Unlit);
    // Keeps culling out of the question, so a missing square can only point to the vertices or
    // indices.
    material->SetDoubleSided(true);
    go->AddComponent<MeshRenderer>(material);
    renderer->Render(scene, w, h);
    Color c = window->PixelAt(w / 2, h / 2);
    EXPECT_TRUE(Near(c, Color::Green())) << vertices << " vertices: " << Str(c);
  }
}

TEST_F(GlesRenderTest, AFrameSendsNoProgramTextureOrStateTwiceAndLooksNothingUp) {
  GameObject* sun = world.CreateGameObject("Sun");
  sun->AddComponent<Light>();
  auto checker = [](Color a) {
    auto t = std::make_shared<Texture>(2, 2);
    // i % 3 is 0 for i = 0 and 3, which are the pixels (0, 0) and (1, 1), so white lies on one
    // diagonal and the tint on the other.
    for (int i = 0; i < 4; ++i) t->SetPixel(i % 2, i / 2, i % 3 ? a : Color::White());
    return t;
  };
  std::vector<std::shared_ptr<Material>> materials;
  for (Color tint : {Color::Red(), Color::Green()}) {
    materials.push_back(Material::Create(tint));
    materials.back()->SetMainTexture(checker(tint));
  }
  materials.push_back(Material::Create(Color::Blue()));           // untextured
  materials.push_back(Material::Create({1, 1, 1, 0.5f}));        // glass, in front of the rest
  for (int i = 0; i < 60; ++i) {
    const bool glass = i % 4 == 3;
    // i / 6 is a whole-number division on purpose: it gives rows 0 to 9 of six objects each. The
    // glass shares one depth, 3, so sorting from far to near does not split it into several draws.
    MeshRenderer* r = AddCube({static_cast<float>(i % 6) * 0.5f - 1.25f, static_cast<float>(i / 6) * 0.4f - 2,
                               glass ? 3.0f : 4.0f},
                              materials[static_cast<std::size_t>(i) % materials.size()]);
    // Spheres land on i = 0, 14, 21, 28, 42, 49 and 56, which gives each of the three opaque
    // materials both meshes. The draw count below depends on this.
    if (i % 7 == 0 && !glass) r->GetGameObject()->GetComponent<MeshFilter>()->SetSharedMesh(Mesh::Shared("Sphere"));
  }
  renderer->Render(world, w, h);  // the first frame uploads meshes and textures
  renderer->Render(world, w, h);
  const GlCounters& c = static_cast<GlesBackend&>(renderer->Backend()).LastFrameCounters();
  EXPECT_EQ(c.programBinds, 1) << "every surface with the one surface program";
  EXPECT_EQ(c.textureBinds, 3) << "two checkers and the white texture, each bound once";
  EXPECT_EQ(c.uniformLookups, 0);
  // 3 * 2 = 6 calls for the opaque objects plus 1 for the 15 glass cubes, so 60 objects take 7
  // calls. A change to the grid, the materials or the sphere rule changes this number.
  EXPECT_EQ(c.drawCalls, 7) << "three materials by two meshes, and the glass at one depth";
  EXPECT_LE(c.uniformUploads, 3 * 2) << "lighting and fog per material state at most, the rest once per camera";
}

TEST_F(GlesRenderTest, CamerasDrawInDepthOrder) {
  AddCube({0, 0, 0}, Material::Create(Color::Red(), Material::Kind::Unlit));
  GameObject* overlay = world.CreateGameObject("Overlay");
  overlay->GetTransform()->SetPosition({0, 0, -5});
  auto* second = overlay->AddComponent<Camera>();
  second->SetClearFlags(CameraClearFlags::SolidColor);
  second->SetBackgroundColor(Color::Green());
  // With no layers to draw, this camera contributes only its green clear. Whichever camera comes
  // last therefore decides the centre pixel.
  second->SetCullingMask(0);
  second->SetDepth(-1);  // first, so the main camera draws over it
  EXPECT_TRUE(Near(Centre(), Color::Red()));
  second->SetDepth(1);
  EXPECT_TRUE(Near(Centre(), Color::Green()));
}

TEST_F(GlesRenderTest, BrokenShaderNamesItselfAndCarriesTheLog) {
  std::string error;
  // The vertex shader is valid and only the fragment shader is broken, so the message has to tell
  // the stages apart. The builder is static and needs no backend object, but it does need the
  // current context that the fixture obtained.
  unsigned program = GlesBackend::BuildProgram("broken", "#version 300 es\nvoid main() { gl_Position = vec4(0); }\n",
                                               "#version 300 es\nvoid main() { nonsense; }\n", error);
  EXPECT_EQ(program, 0u);
  EXPECT_NE(error.find("\"broken\""), std::string::npos) << error;
  EXPECT_NE(error.find("fragment"), std::string::npos) << error;
  EXPECT_GT(error.size(), 50u) << "the GL's log is included: " << error;
}

}  // namespace

namespace {

TEST(GlesBackendWithoutContextTest, InitializeFailsWithAClearMessage) {
  // In a child process, where no context was ever made current.
  pid_t pid = fork();
  if (pid == 0) {
    SDL_GL_MakeCurrent(nullptr, nullptr);  // whatever the parent had current
    GlesBackend backend;
    std::string error;
    // A failed expectation in the child would not reach the parent's test result, so the outcome
    // travels as the exit status. _exit skips destructors and exit handlers, which would otherwise
    // act on the window and GL state inherited from the parent.
    bool ok = backend.Initialize(error);
    _exit(!ok && error.find("context") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // WIFEXITED is false when a signal ended the child, so a crash inside Initialize fails the test
  // as well as a wrong message does.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

namespace engine {
namespace {

// The fixture's name is found in the enclosing global scope, so this test joins the same suite
// with the same class, as googletest requires of tests that share a suite name.
TEST_F(GlesRenderTest, AHeldSceneIsDrawnOnceAndShownAsItWasUntilTheHoldGoes) {
  world.CreateGameObject("Sun")->AddComponent<Light>()->SetColor(Color::White());
  MeshRenderer* cube = AddCube({0, 0, 0}, Material::Create(Color::Red()));
  auto& backend = dynamic_cast<GlesBackend&>(renderer->Backend());
  // Set once and kept over several frames: the renderer's clearing of the list after a draw
  // removes the quads but not the hold.
  world.Get<UiDrawList>().HoldScene(true);
  const Color first = Centre();
  EXPECT_GT(first.r, 0.3f);
  EXPECT_LT(first.g, 0.1f);
  const int drawnOnce = backend.LastFrameCounters().drawCalls;
  // The first held frame draws the scene into the kept picture and then draws that picture to the
  // window, so it takes at least two calls.
  EXPECT_GT(drawnOnce, 1) << "the cube and the kept picture";

  // The cube goes; the held picture still shows it, in one draw.
  cube->GetTransform()->SetPosition({100, 0, 0});
  // Exact equality is right here, unlike the tolerant checks elsewhere, because the same stored
  // picture is shown again instead of being shaded anew.
  EXPECT_EQ(Centre(), first);
  EXPECT_EQ(backend.LastFrameCounters().drawCalls, 1);
  EXPECT_EQ(Render(0, 0), window->PixelAt(0, 0));

  world.Get<UiDrawList>().HoldScene(false);
  Color now = Centre();
  // Once the hold is gone the scene is drawn afresh, and with the cube now at x = 100 the centre
  // shows the camera's clear colour.
  EXPECT_NEAR(now.r, kBackground.r, 0.02f);
  EXPECT_NEAR(now.b, kBackground.b, 0.02f);
}

}  // namespace
}  // namespace engine
