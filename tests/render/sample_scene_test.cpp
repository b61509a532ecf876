// The sample scene rendered offscreen by the real renderer and read back:
// sky, a button's rectangle, text, and a masked child cut at its mask's edge.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/scene_loader.h"
#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "tests/support/offscreen_context.h"
#include "engine/ui/rect_transform.h"
#include "game/boot/game_components.h"

using namespace engine;
using testsupport::Near;
using testsupport::OffscreenContext;
using testsupport::Str;

namespace {
// Loads the sample scene, lets it run three frames, renders it once and probes single pixels of
// the result. Where to probe comes from the laid-out rectangles of named objects, so the checks
// follow the layout instead of fixed coordinates. Pixels and rectangles are both measured in
// screen pixels with y growing upwards.
constexpr int kWidth = 180, kHeight = 390;

// A missing object, or one without a RectTransform, gives an empty Rect. The failure recorded here
// for a missing one does not stop the caller, which goes on with that empty Rect.
Rect ScreenRectOf(World& world, const std::string& name) {
  GameObject* go = world.Find(name);
  EXPECT_NE(go, nullptr) << name;
  auto* rt = go ? dynamic_cast<RectTransform*>(go->GetTransform()) : nullptr;
  return rt ? rt->WorldRect() : Rect{};
}
}  // namespace

TEST(SampleSceneTest, RendersSkyUiTextAndMaskedChild) {
  auto& ctx = OffscreenContext::Get(kWidth, kHeight);
  if (!ctx.renderer) GTEST_SKIP() << ctx.failure;
  // Registered before the scene is loaded, since the scene's objects are built from these
  // components.
  game::RegisterGameComponents();
  World world;
  SceneLoader::Install(world);
  Screen::SetSize(kWidth, kHeight);
  ASSERT_TRUE(world.LoadScene("Sample"));
  world.RunFrames(3);
  ctx.renderer->Render(world, kWidth, kHeight);
  auto pixel = [&](float x, float y) { return ctx.window->PixelAt(static_cast<int>(x), static_cast<int>(y)); };

  Color sky = pixel(3, kHeight - 4);
  EXPECT_GT(sky.b, sky.r + 0.1f) << "sky at the top: " << Str(sky);

  // The width check also stops the test when the button was not found, before pixels around an
  // empty rectangle are probed.
  Rect button = ScreenRectOf(world, "Button");
  ASSERT_GT(button.width, 20);
  Color buttonColor;
  ASSERT_TRUE(Color::FromHtml("#2EC4B6", buttonColor));
  // Inside, away from the label in its middle.
  EXPECT_TRUE(Near(pixel(button.x + 3, button.y + 3), buttonColor, 0.05f)) << Str(pixel(button.x + 3, button.y + 3));
  // The tolerance is wider than in the check inside, which makes this one stricter: a pixel even
  // roughly of the button's colour fails it.
  EXPECT_FALSE(Near(pixel(button.x - 3, button.y + 3), buttonColor, 0.1f)) << "left of the button";
  EXPECT_FALSE(Near(pixel(button.x + 3, button.y - 3), buttonColor, 0.1f)) << "below the button";

  Rect title = ScreenRectOf(world, "Title");
  // The title's corner serves as the background; pixels that differ clearly from it count as ink.
  Color panel = pixel(title.x + 1, title.y + 1);
  int inked = 0;
  for (int y = static_cast<int>(title.y); y < static_cast<int>(title.y + title.height); ++y)
    for (int x = static_cast<int>(title.x); x < static_cast<int>(title.x + title.width); ++x)
      if (!Near(pixel(static_cast<float>(x), static_cast<float>(y)), panel, 0.15f)) ++inked;
  EXPECT_GT(inked, 30) << "text draws where it stands";

  Rect window = ScreenRectOf(world, "Window");
  Rect strip = ScreenRectOf(world, "Strip");
  // The strip must run more than 6 px past the mask, so that the probe 3 px outside still lies on
  // the strip: its colour missing there then means it was clipped, not that it had ended.
  ASSERT_GT(strip.x + strip.width, window.x + window.width + 6) << "the strip reaches past its mask";
  Color stripColor;
  ASSERT_TRUE(Color::FromHtml("#FF4DD2", stripColor));
  float y = strip.y + strip.height / 2;
  EXPECT_TRUE(Near(pixel(window.x + window.width - 3, y), stripColor, 0.05f)) << "inside the mask";
  EXPECT_FALSE(Near(pixel(window.x + window.width + 3, y), stripColor, 0.1f)) << "clipped at the mask's edge";
}
