// The shipped runner (model, clips, controller and rig poses) loaded from the
// assets, played on the manual clock and drawn offscreen by the real
// renderer: its palette must be on screen, and the run must move it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/anim/anim_components.h"
#include "engine/anim/animator.h"
#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_components.h"
#include "engine/render/render_settings.h"
#include "tests/support/offscreen_context.h"
#include "engine/render/skinned_mesh_renderer.h"

using namespace engine;
using testsupport::OffscreenContext;

namespace {

// Puts the runner asset into a small lit scene with a ground plane and checks it in two ways. One
// test reads the animator's state and the bone transforms without drawing; the other renders
// frames, counts pixels by colour and compares two moments of the run, and is skipped where no
// offscreen renderer is available. Both get the runner from one helper that also reports errors
// logged while it loads, and both start the run through the animator's State integer.
constexpr int kWidth = 240, kHeight = 400;
// Both the camera's clear colour and the reference for telling drawn pixels from empty ones.
const Color kBackground{0.55f, 0.75f, 0.92f, 1};

class CharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRenderComponents();
    RegisterAnimComponents();
    // Keeps assets cached by an earlier test from being reused. The render settings are shared
    // state too, so they are reset both here and in TearDown.
    Resources::ClearCache();
    RenderSettings::Reset();
    RenderSettings::SetAmbientLight(Color(0.55f, 0.55f, 0.6f, 1));
    GameObject* cam = world.CreateGameObject("Camera");
    // Behind and above the runner, looking down at it, as the game's camera does;
    // turned a little so the face shows.
    cam->GetTransform()->SetPosition({1.6f, 1.9f, 2.6f});
    cam->GetTransform()->LookAt({0, 0.8f, 0});
    camera = cam->AddComponent<Camera>();
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(kBackground);
    camera->SetFieldOfView(40);
    GameObject* sun = world.CreateGameObject("Sun");
    sun->GetTransform()->SetRotation(Quaternion::Euler(50, -30, 0));
    sun->AddComponent<Light>()->SetColor(Color(1, 0.96f, 0.9f, 1));
    GameObject* ground = world.CreateGameObject("Ground");
    ground->AddComponent<MeshFilter>(Mesh::Shared("Plane"));
    ground->AddComponent<MeshRenderer>(Material::Create(Color(0.55f, 0.4f, 0.25f, 1)));
  }
  void TearDown() override { RenderSettings::Reset(); }

  // Steps one frame while the log is captured, so errors from the first update count as well as
  // those from loading. It uses EXPECT because ASSERT cannot return from a function with a result;
  // callers check for null themselves.
  GameObject* Runner() {
    LogCapture log;
    GameObject* go = Resources::Instantiate(Resources::Load("Characters/Runner"), nullptr, &world);
    EXPECT_NE(go, nullptr);
    world.Frame(1.0f / 60);
    EXPECT_TRUE(log.OfType(LogType::Error).empty()) << log.OfType(LogType::Error).front().message;
    return go;
  }

  World world;
  Camera* camera = nullptr;
};

TEST_F(CharacterTest, TheRunnerHasItsSkeletonClipsAndPoses) {
  GameObject* go = Runner();
  ASSERT_NE(go, nullptr);
  auto* animator = go->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  auto renderers = go->GetComponentsInChildren<SkinnedMeshRenderer>();
  ASSERT_GE(renderers.size(), 6u);  // one per colour of the palette
  EXPECT_EQ(renderers[0]->Bones().size(), 16u);
  Transform* hand = go->GetTransform()->Find("Character/Armature/Hips/Spine/UpperArm.R/LowerArm.R/Hand.R");
  ASSERT_NE(hand, nullptr);
  EXPECT_NE(hand->Find("ShovelSocket"), nullptr);

  animator->SetInteger("State", 1);
  world.RunFor(0.5f, 1.0f / 60);
  EXPECT_EQ(animator->CurrentStateName(), "Run");
  // The stride moves the feet past each other.
  Transform* footL = go->GetTransform()->Find("Character/Armature/Hips/UpperLeg.L/LowerLeg.L/Foot.L");
  Transform* footR = go->GetTransform()->Find("Character/Armature/Hips/UpperLeg.R/LowerLeg.R/Foot.R");
  // The distance between the feet cancels out any movement of the whole body. A gap of 0.15 that
  // turns into -0.15 differs by 0.3 and passes the limit of 0.2.
  float gapA = footL->Position().z - footR->Position().z;
  world.RunFor(0.3f, 1.0f / 60);  // half a stride later
  float gapB = footL->Position().z - footR->Position().z;
  EXPECT_GT(std::fabs(gapA - gapB), 0.2f) << gapA << " then " << gapB;

  // The mine pose takes the hand lower and forward of the idle one.
  Vector3 idleHand = hand->Position();
  auto layers = animator->RigLayers();
  // Moves the full weight from the first rig layer to the second. Only one frame follows, so the
  // running clip itself hardly moves the hand between the two readings.
  layers[0]->SetWeight(0);
  layers[1]->SetWeight(1);
  world.Frame(1.0f / 60);
  EXPECT_LT(hand->Position().y, idleHand.y);
}

TEST_F(CharacterTest, TheRunningCharacterIsDrawnInItsPaletteAndMoves) {
  auto& ctx = OffscreenContext::Get(kWidth, kHeight);
  if (!ctx.renderer) GTEST_SKIP() << ctx.failure;
  Screen::SetSize(kWidth, kHeight);
  GameObject* go = Runner();
  ASSERT_NE(go, nullptr);
  go->GetComponent<Animator>()->SetInteger("State", 1);
  world.RunFor(0.45f, 1.0f / 60);

  // Draws the current pose without advancing the clock, so the caller decides how much time lies
  // between two pictures.
  auto draw = [&] {
    ctx.renderer->Render(world, kWidth, kHeight);
    return ctx.window->ReadPixels();
  };
  std::vector<std::uint8_t> first = draw();
  if (const char* dir = std::getenv("DH_SCREENSHOTS")) ctx.window->Screenshot(std::string(dir) + "/runner.png");

  int helmet = 0, overalls = 0, skin = 0, figure = 0;
  // Four bytes per pixel; the fourth is not used.
  for (std::size_t i = 0; i + 3 < first.size(); i += 4) {
    float r = first[i] / 255.0f, g = first[i + 1] / 255.0f, b = first[i + 2] / 255.0f;
    if (r > 0.7f && g > 0.5f && b < 0.3f && r - g < 0.35f) ++helmet;          // warm yellow
    // The background passes the first two tests, as 0.92 is above 0.55 + 0.3, and is kept out only
    // by its green of 0.75.
    if (b > 0.45f && b > r + 0.3f && g < 0.55f) ++overalls;                   // strong blue, not the sky
    // Blue above 0.35 keeps skin apart from the helmet, whose blue must stay below 0.3.
    if (r > 0.75f && g > 0.5f && g < 0.8f && b > 0.35f && b < 0.65f) ++skin;  // peach
    // Adds up the differences of the three channels, so the ground plane counts here as well as
    // the runner.
    if (std::fabs(r - kBackground.r) + std::fabs(g - kBackground.g) + std::fabs(b - kBackground.b) > 0.15f) ++figure;
  }
  // With 96000 pixels the limits are 240 for helmet and overalls, 160 for skin and 9600 for the
  // figure.
  int total = kWidth * kHeight;
  EXPECT_GT(helmet, total / 400) << "helmet pixels";
  EXPECT_GT(overalls, total / 400) << "overalls pixels";
  EXPECT_GT(skin, total / 600) << "skin pixels";
  EXPECT_GT(figure, total / 10) << "not an empty frame";

  world.RunFor(0.3f, 1.0f / 60);  // half a stride on
  std::vector<std::uint8_t> second = draw();
  int changed = 0;
  // A pixel has changed when its three channel differences add up to more than 40, which ignores
  // slight changes in shading. The bytes are widened to int before subtraction, so a negative
  // difference is handled by abs.
  for (std::size_t i = 0; i + 3 < first.size(); i += 4)
    if (std::abs(first[i] - second[i]) + std::abs(first[i + 1] - second[i + 1]) +
            std::abs(first[i + 2] - second[i + 2]) >
        40)
      ++changed;
  // More than 480 of the 96000 pixels must differ.
  EXPECT_GT(changed, total / 200) << "the run is not frozen";
  if (const char* dir = std::getenv("DH_SCREENSHOTS")) ctx.window->Screenshot(std::string(dir) + "/runner2.png");
}

}  // namespace
