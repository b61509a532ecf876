// A panel with a popup over it and the dimming between them, rendered
// offscreen by the real renderer and read back.
#include <gtest/gtest.h>

#include "engine/render/render_test_support.h"
#include "engine/window/window.h"
#include "engine/ui/rect_transform.h"
#include "framework/navigation/navigation_test_support.h"

using namespace VertexNavigation;
using engine::Color;
using engine::testing_support::Near;
using engine::testing_support::OffscreenContext;
using engine::testing_support::Str;
using VertexNavigation::navtest::NavigationTest;

namespace {
constexpr int kWidth = 180, kHeight = 390;

// A string that does not parse fails the test but does not stop it; the colour is returned either
// way.
Color Html(const char* html) {
  Color c;
  EXPECT_TRUE(Color::FromHtml(html, c)) << html;
  return c;
}
}  // namespace

TEST_F(NavigationTest, APopupShowsBrightOverTheDimmedPanel) {
  auto& ctx = OffscreenContext::Get(kWidth, kHeight);
  // Without a renderer on this machine the test is skipped, not failed.
  if (!ctx.renderer) GTEST_SKIP() << ctx.failure;
  // Rectangles from the layout are used below as pixel positions, so the screen size must equal
  // the size rendered.
  engine::Screen::SetSize(kWidth, kHeight);
  panels->Open("PanelA");
  popups->Register("PopupB", NavigationType::Queue);  // lifts the currency display
  Settle();
  ASSERT_EQ(ActivePopup(), "PopupB");
  ctx.renderer->Render(*world, kWidth, kHeight);
  auto pixel = [&](float x, float y) { return ctx.window->PixelAt(static_cast<int>(x), static_cast<int>(y)); };
  auto rectOf = [&](const char* name) {
    return dynamic_cast<engine::RectTransform*>(Find(name)->GetTransform())->WorldRect();
  };

  const Color panel = Html("#2E7D32");
  // Alpha B3 is 179/255, about 0.70, so about 0.30 of the panel comes through: its green of
  // 125/255, 0.49, should read about 0.15.
  const float keep = 1 - Html("#000000B3").a;  // what the dimming lets through
  const Color dimmed{panel.r * keep, panel.g * keep, panel.b * keep, 1};
  Color corner = pixel(4, 4);
  EXPECT_TRUE(Near(corner, dimmed, 0.04f)) << "the panel, dimmed: " << Str(corner) << " want " << Str(dimmed);

  engine::Rect popup = rectOf("PopupB");
  // The samples 3 pixels inside the edge and at the centre need a popup of real size to be
  // distinct points.
  ASSERT_GT(popup.width, 40);
  Color inside = pixel(popup.x + 3, popup.y + 3);
  EXPECT_TRUE(Near(inside, Html("#EF6C00"), 0.04f)) << "the popup, undimmed: " << Str(inside);
  Color centre = pixel(popup.x + popup.width / 2, popup.y + popup.height / 2);
  EXPECT_TRUE(Near(centre, Html("#EF6C00"), 0.04f)) << "over the panel's button: " << Str(centre);
  // 3 pixels outside the left edge at the same height as the inside sample, so the two together
  // place the popup's edge.
  EXPECT_TRUE(Near(pixel(popup.x - 3, popup.y + 3), dimmed, 0.04f)) << "just beside the popup";

  engine::Rect currency = rectOf("Currency");
  Color gold = pixel(currency.x + currency.width / 2, currency.y + currency.height / 2);
  EXPECT_TRUE(Near(gold, Html("#FFD700"), 0.04f)) << "the lifted currency display: " << Str(gold);

  popups->Close();
  Settle();
  // The pixels come from the last rendered picture, so the closed state has to be drawn before it
  // can be read.
  ctx.renderer->Render(*world, kWidth, kHeight);
  EXPECT_TRUE(Near(pixel(4, 4), panel, 0.04f)) << "no dimming once the popup is gone: " << Str(pixel(4, 4));
}
