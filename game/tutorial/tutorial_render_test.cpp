// The tap hint through the real renderer, offscreen: the hand pointer and
// "Tap To Start" over the level at the start, and nothing of them after the
// first press. DH_UI_SHOTS=<folder> keeps the screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/render/render_components.h"
#include "engine/render/render_test_support.h"
#include "engine/ui/ui_test_support.h"
#include "engine/render/texture.h"
#include "engine/render/ui_draw_list.h"
#include "engine/ui/ui_components.h"
#include "engine/window/window.h"
#include "game/tutorial/tutorial_test_support.h"

namespace game {
namespace {

using engine::testing_support::Near;
using engine::testing::ScreenRect;
using engine::testing_support::OffscreenContext;
using engine::testing_support::Str;
constexpr int kWidth = 360, kHeight = 720;

class TutorialRenderTest : public testing::TutorialTest {
 protected:
  void SetUp() override {
    ctx = &OffscreenContext::Get(kWidth, kHeight);
    if (!ctx->renderer) GTEST_SKIP() << ctx->failure;
    engine::RegisterRenderComponents();
    engine::RegisterUiComponents();
    TutorialTest::SetUp();
    engine::Screen::SetSize(ctx->window->Width(), ctx->window->Height());
    auto hand = engine::Resources::LoadAsset<engine::Sprite>("Tutorial/HandPointer");
    ASSERT_NE(hand, nullptr);
    for (engine::Image* image : hands) {
      image->SetSprite(hand);
      image->SetPreserveAspect(true);
    }
    tap->Text->SetColor(engine::Color::White());
    world.Frame(1.0f / 60);
  }

  void Render(const std::string& shot) { ctx->Render(world, shot); }
  // Pixels of the rectangle by kind: near the backdrop, near white, dark ink.
  struct Census {
    int backdrop = 0, white = 0, dark = 0, total = 0;
  };
  Census Count(const engine::Rect& r) const {
    Census c;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
        engine::Color p = ctx->window->PixelAt(x, y);
        ++c.total;
        if (Near(p, kBackdrop, 0.04f)) ++c.backdrop;
        else if (Near(p, engine::Color::White(), 0.06f)) ++c.white;
        else if (p.r + p.g + p.b < 0.9f) ++c.dark;
      }
    return c;
  }

  static constexpr engine::Color kBackdrop{0.55f, 0.78f, 0.95f, 1};
  OffscreenContext* ctx = nullptr;
};

TEST_F(TutorialRenderTest, TheTapHintShowsTheHandAndTheTextUntilTheFirstPress) {
  controller->Play(TutorialType::Tap, nullptr, "Tap To Start", 1);
  world.Frame(1.0f / 60);
  Render("tutorial_tap_hint");
  engine::Rect hand = ScreenRect(tap->HandImage.Get());
  Census h = Count(hand);
  // A white hand with a dark outline, the level showing around its fingers.
  EXPECT_GT(h.white, h.total / 5) << "white " << h.white << " of " << h.total;
  EXPECT_GT(h.dark, h.total / 25) << "outline " << h.dark << " of " << h.total;
  EXPECT_GT(h.backdrop, h.total / 10) << "the picture is cut out, not a square";
  // The fingertip: white at the top middle of the picture.
  engine::Color tip = ctx->window->PixelAt(static_cast<int>(hand.x + hand.width * 0.43f),
                                           static_cast<int>(hand.y + hand.height * 0.85f));
  EXPECT_TRUE(Near(tip, engine::Color::White(), 0.08f)) << Str(tip);
  Census t = Count(ScreenRect(tap->Text.Get()));
  EXPECT_GT(t.white, t.total / 30) << "the text's white ink";

  Press({static_cast<float>(kWidth) / 2, static_cast<float>(kHeight) / 4});
  world.Frame(1.0f / 60);
  Render("tutorial_tap_hint_gone");
  Census after = Count(hand);
  EXPECT_EQ(after.backdrop, after.total) << "nothing of the hand is left";
  Census textAfter = Count(ScreenRect(tap->Text.Get()));
  EXPECT_EQ(textAfter.backdrop, textAfter.total) << "nor of the text";
}

}  // namespace
}  // namespace game
