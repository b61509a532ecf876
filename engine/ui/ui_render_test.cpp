// The UI through the real renderer, offscreen: what the draw list says is
// what the pixels show (rectangles, glyphs from the atlas, mask edges).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/render_test_support.h"
#include "engine/ui/button.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_test_support.h"
#include "engine/window/window.h"  // the offscreen surface the support draws on

using namespace engine;
using namespace engine::testing;
using engine::testing_support::OffscreenContext;
using engine::testing_support::Str;

namespace {

// No shape in these tests is drawn in this colour, so a pixel that matches it counts as untouched.
const Color kBackground{0.05f, 0.1f, 0.3f, 1};

class UiRenderTest : public UiTest {
 protected:
  // Without a renderer the test is skipped before anything else is set up, so its body does not
  // run with the null window and renderer pointers.
  void SetUp() override {
    OffscreenContext& ctx = OffscreenContext::Get(360, 780);
    if (!ctx.renderer) GTEST_SKIP() << ctx.failure;
    UiTest::SetUp();
    window = ctx.window.get();
    renderer = ctx.renderer.get();
    // Gives the layout the size of the surface, so that rectangles from WorldRect and coordinates
    // for PixelAt mean the same pixels.
    Screen::SetSize(window->Width(), window->Height());
    // Anchors from 0 to 1 with no extra size stretch it over the whole canvas. It is added first,
    // so later images are drawn on top of it.
    AddImage("background", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, nullptr, kBackground);
  }
  // The frame has to come before the drawing, because its Render phase fills the list that the
  // renderer reads. If DH_UI_SHOTS names a directory, the result is also saved there as a PNG
  // called after the running test.
  void Render() {
    world.Frame(1.0f / 60);
    renderer->Render(world, window->Width(), window->Height());
    if (const char* dir = std::getenv("DH_UI_SHOTS"))
      window->Screenshot(std::string(dir) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                         ".png");
  }
  bool IsBackground(int x, int y) const { return testing_support::Near(window->PixelAt(x, y), kBackground); }

  // Borrowed from the offscreen context, which keeps ownership; the fixture must not delete them.
  Window* window = nullptr;
  Renderer* renderer = nullptr;
};

TEST_F(UiRenderTest, ButtonColourFillsItsRectAndNothingElse) {
  Image* image = AddImage("button", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}}, nullptr,
                          Color(0.1f, 0.8f, 0.2f, 1));
  image->GetGameObject()->AddComponent<Button>();
  Render();
  Rect r = image->GetRectTransform()->WorldRect();
  // Samples the centre and a point 2 px inside one corner, then points 3 px outside two of the
  // edges. The margins keep the samples off the border pixels, where rounding decides the colour.
  int cx = static_cast<int>(r.x + r.width / 2), cy = static_cast<int>(r.y + r.height / 2);
  EXPECT_TRUE(testing_support::Near(window->PixelAt(cx, cy), {0.1f, 0.8f, 0.2f, 1})) << Str(window->PixelAt(cx, cy));
  EXPECT_TRUE(testing_support::Near(window->PixelAt(static_cast<int>(r.x) + 2, static_cast<int>(r.y) + 2),
                                    {0.1f, 0.8f, 0.2f, 1}));
  EXPECT_TRUE(IsBackground(static_cast<int>(r.x) - 3, cy));
  EXPECT_TRUE(IsBackground(cx, static_cast<int>(r.y + r.height) + 3));
}

// Checks the amount of ink instead of exact glyph shapes: enough to show that letters were drawn,
// but too little for filled boxes.
TEST_F(UiRenderTest, TextPutsInkWhereItsGlyphsStand) {
  GameObject* go = world.CreateGameObject("label", canvasObject->GetTransform());
  auto* text = go->AddComponent<Text>();
  Place(go, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 300}});
  text->SetText("<b>Deep</b> <color=#FFCC00>Haul</color>");
  text->SetFontSize(120);
  text->SetAlignment(TextAnchor::MiddleCenter);
  Render();
  Rect r = text->GetRectTransform()->WorldRect();
  int ink = 0, yellow = 0, total = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
      ++total;
      if (!IsBackground(x, y)) ++ink;
      Color c = window->PixelAt(x, y);
      // The tag's colour #FFCC00 is (1, 0.8, 0) and passes these limits. White text fails on blue,
      // and edge pixels blended towards the background drop out as well.
      if (c.r > 0.9f && c.g > 0.7f && c.b < 0.2f) ++yellow;
    }
  // The bounds are 2 percent and half of the label's pixels.
  EXPECT_GT(ink, total / 50) << "glyphs drew almost nothing";
  EXPECT_LT(ink, total / 2) << "glyphs drew solid boxes";
  EXPECT_GT(yellow, 20) << "the coloured word is coloured";
  // Nothing outside the label's rectangle.
  EXPECT_TRUE(IsBackground(static_cast<int>(r.x) - 2, static_cast<int>(r.y + r.height / 2)));
  EXPECT_TRUE(IsBackground(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height) + 2));
}

TEST_F(UiRenderTest, MaskedChildIsClippedAtTheMasksEdge) {
  Image* frame = AddImage("frame", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {500, 500}}, nullptr,
                          Color(0.3f, 0.3f, 0.3f, 1));
  // With the mask's own grey hidden, only the red row and the background can appear at the sampled
  // points.
  frame->GetGameObject()->AddComponent<Mask>()->SetShowMaskGraphic(false);
  // Twice as wide as its mask.
  AddImage("row", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 100}}, frame->GetTransform(),
           Color(1, 0, 0, 1));
  Render();
  Rect m = frame->GetRectTransform()->WorldRect();
  int y = static_cast<int>(m.y + m.height / 2);
  // Mask and row share a centre, so the row sticks out by 250 units on either side. Just inside
  // both mask edges it must be red, and just outside them the background must show.
  EXPECT_TRUE(testing_support::Near(window->PixelAt(static_cast<int>(m.x) + 2, y), Color::Red()));
  EXPECT_TRUE(testing_support::Near(window->PixelAt(static_cast<int>(m.x + m.width) - 2, y), Color::Red()));
  EXPECT_TRUE(IsBackground(static_cast<int>(m.x) - 2, y)) << Str(window->PixelAt(static_cast<int>(m.x) - 2, y));
  EXPECT_TRUE(IsBackground(static_cast<int>(m.x + m.width) + 2, y));
}

}  // namespace
