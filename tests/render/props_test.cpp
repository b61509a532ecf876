// The shipped prop models: each loads as a template with no error, carries
// the points the game attaches things at, and shows on screen in its colour.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_components.h"
#include "engine/render/render_settings.h"
#include "tests/support/offscreen_context.h"

using namespace engine;
using testsupport::Near;
using testsupport::OffscreenContext;
using testsupport::Str;

namespace {

// Nine models are checked from one table. Its rows drive a load test, which inspects each
// instantiated hierarchy, and a line-up test, which renders all the models together and searches
// the pixels read back for their colours. A third test measures the soil ball's attach points
// alone. Each test registers the render components before it instantiates a model, and builds its
// models in a World of its own.
struct Prop {
  const char* path;
  std::vector<const char*> points;
  Color colour;  // of its main material, as the file says it
};

// Row order matters: the line-up test puts row i at its i-th position and shrinks row 7, the tree.
// A row added here needs a position there too.
const std::vector<Prop>& Props() {
  static const std::vector<Prop> props = {
      {"Models/Shovel_1", {"Grip", "Tip"}, {0.70f, 0.74f, 0.80f, 1}},
      {"Models/Shovel_2", {"Grip", "Tip"}, {0.86f, 0.89f, 0.93f, 1}},
      {"Models/Shovel_3", {"Grip", "Tip"}, {1.00f, 0.79f, 0.16f, 1}},
      {"Models/Gold", {}, {1.00f, 0.79f, 0.16f, 1}},
      {"Models/Diamond", {}, {0.50f, 0.90f, 1.00f, 1}},
      {"Models/TechPart", {}, {0.60f, 0.64f, 0.70f, 1}},
      {"Models/Rock", {}, {0.48f, 0.48f, 0.52f, 1}},
      {"Models/Tree", {}, {0.36f, 0.74f, 0.30f, 1}},
      {"Models/SoilBall", {"Attach00", "Attach07", "Attach15"}, {0.42f, 0.27f, 0.14f, 1}},
  };
  return props;
}

TEST(PropsTest, EveryPropLoadsWithItsPointsAndColours) {
  RegisterRenderComponents();
  // Emptied first, so that a model an earlier test has loaded is loaded anew here, under the log
  // capture.
  Resources::ClearCache();
  for (const Prop& p : Props()) {
    SCOPED_TRACE(p.path);
    World world;
    // Stands before the load, so that errors logged while loading are caught, and is made anew for
    // each prop, so that an error counts against its own model.
    LogCapture log;
    GameObject* go = Resources::Instantiate(Resources::Load(p.path), nullptr, &world);
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(log.OfType(LogType::Error).empty());
    ASSERT_EQ(go->GetTransform()->ChildCount(), 1);
    Transform* model = go->GetTransform()->GetChild(0);
    for (const char* point : p.points) EXPECT_NE(model->Find(point), nullptr) << point;
    // One renderer in the prop's colour is enough; its other parts may have materials of other
    // colours.
    bool found = false;
    for (MeshRenderer* r : go->GetComponentsInChildren<MeshRenderer>())
      found = found || Near(r->SharedMaterial()->GetColor(), p.colour, 0.01f);
    EXPECT_TRUE(found);
  }
}

// Checks the distance from the ball's centre (0.55) and that each point lies strictly lower than
// the one before. Starting lastY at 1, above that radius, lets the first point pass wherever it
// sits on the surface.
TEST(PropsTest, TheSoilBallsPointsSpiralFromTheTopOnItsSurface) {
  RegisterRenderComponents();
  World world;
  GameObject* go = Resources::Instantiate(Resources::Load("Models/SoilBall"), nullptr, &world);
  ASSERT_NE(go, nullptr);
  Transform* ball = go->GetTransform()->GetChild(0);
  float lastY = 1;
  for (int i = 0; i < 16; ++i) {
    // Names carry two digits: 7 gives "Attach07", 12 gives "Attach12".
    Transform* p = ball->Find((i < 10 ? "Attach0" : "Attach") + std::to_string(i));
    ASSERT_NE(p, nullptr) << i;
    EXPECT_NEAR(p->LocalPosition().Magnitude(), 0.55f, 1e-3f);
    EXPECT_LT(p->LocalPosition().y, lastY);
    lastY = p->LocalPosition().y;
  }
}

TEST(PropsTest, TheLineUpShowsEachPropInItsColour) {
  auto& ctx = OffscreenContext::Get(240, 400);
  if (!ctx.renderer) GTEST_SKIP() << ctx.failure;
  RegisterRenderComponents();
  // These settings are static and outlive the World, so they are reset here and again at the end.
  RenderSettings::Reset();
  RenderSettings::SetAmbientLight(Color(0.6f, 0.6f, 0.65f, 1));
  World world;
  int w = ctx.window->Width(), h = ctx.window->Height();
  GameObject* cam = world.CreateGameObject("Camera");
  cam->GetTransform()->SetPosition({0, 1.6f, 6.5f});
  cam->GetTransform()->LookAt({0, 1.1f, 0});
  Camera* camera = cam->AddComponent<Camera>();
  camera->SetClearFlags(CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(Color(0.8f, 0.9f, 1, 1));
  camera->SetFieldOfView(40);
  GameObject* sun = world.CreateGameObject("Sun");
  sun->GetTransform()->SetRotation(Quaternion::Euler(45, 200, 0));
  sun->AddComponent<Light>();
  // Three rows: the shovels hanging from their grips, the items, and the
  // rock, the tree (scaled down) and the soil ball.
  const auto& props = Props();
  const Vector3 at[] = {{0.8f, 3.1f, 0},  {0, 3.1f, 0},     {-0.8f, 3.1f, 0}, {0.8f, 1.0f, 0},  {0, 1.0f, 0},
                        {-0.8f, 1.0f, 0}, {0.8f, -0.7f, 0}, {0, -0.8f, 0},    {-0.8f, -0.4f, 0}};
  for (std::size_t i = 0; i < props.size(); ++i) {
    GameObject* go = Resources::Instantiate(Resources::Load(props[i].path), nullptr, &world);
    ASSERT_NE(go, nullptr);
    go->GetTransform()->SetPosition(at[i]);
    if (i == 7) go->GetTransform()->SetLocalScale({0.4f, 0.4f, 0.4f});
  }
  ctx.renderer->Render(world, w, h);
  // Written before the colour checks, so a run that fails them still leaves its picture.
  if (const char* dir = std::getenv("DH_SCREENSHOTS")) ctx.window->Screenshot(std::string(dir) + "/props.png");
  // Every colour of the line-up is lit somewhere on screen (lit: darker or
  // lighter than the file's colour, but of its hue).
  auto pixels = ctx.window->ReadPixels();
  for (const Prop& p : props) {
    SCOPED_TRACE(p.path);
    int seen = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
      Color c(pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, 1);
      // The pixel's brightness relative to the file's colour. For the rock (0.48, 0.48, 0.52, sum
      // 1.48) a pixel of (0.36, 0.36, 0.39) sums to 1.11, so scale is 0.75; the rock's colour
      // times 0.75 is that pixel, and it counts. The limits on scale keep out pixels too dark or
      // too bright to tell a hue by.
      float scale = (c.r + c.g + c.b) / (p.colour.r + p.colour.g + p.colour.b);
      if (scale > 0.5f && scale < 1.6f && Near(c, p.colour * scale, 0.06f)) ++seen;
    }
    EXPECT_GT(seen, 20) << Str(p.colour);
  }
  RenderSettings::Reset();
}

}  // namespace
