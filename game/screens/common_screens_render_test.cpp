// The tracking-consent overlay, the no-internet overlay and the
// update-required popup over the in-game panel, through the real renderer
// offscreen, checked by pixels. DH_UI_SHOTS=<folder> keeps the screenshots.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/render_test_support.h"
#include "engine/ui/ui_test_support.h"
#include "engine/render/ui_draw_list.h"
#include "engine/ui/image.h"
#include "engine/window/window.h"
#include "game/screens/common_screens_test_support.h"
#include "game/screens/in_game_panel.h"
#include "tests/support/event_test_access.h"

namespace game {
namespace {

using engine::testing::ScreenRect;
using engine::testing_support::OffscreenContext;
using engine::testing_support::Str;
// Both sides are about 0.48 of the canvases' 1125 x 2436 reference resolution (540/1125 = 0.48,
// 1170/2436 = 0.4803), so the layout scales almost the same whichever side the canvas matches.
constexpr int kShotWidth = 540, kShotHeight = 1170;

// Draws the booted common screens over the in-game panel and reads the result back as pixels.
// Colours are tested against ranges or against each other rather than exact values, so blending at
// edges and small changes of shade do not break a test.
class CommonScreensRenderTest : public testing::CommonScreensTest {
 protected:
  void SetUp() override {
    ctx = &OffscreenContext::Get(kShotWidth, kShotHeight);
    // This leaves before the base SetUp, so on a machine without a renderer no world content or
    // scene is built and the test body does not run.
    if (!ctx->renderer) GTEST_SKIP() << ctx->failure;
    CommonScreensTest::SetUp();
    world.Get<engine::UiDrawList>().Clear();
    Canvas(ctx->window->Width(), ctx->window->Height());
    SkyBackdrop();
    // The stats are in place before the panel is built, so whatever reads them while starting
    // already finds these values.
    vtx::PlayerData::Instance().SetPlayerLevel(4);
    vtx::PlayerData::Instance().SetCurrencyAmount(23500);
    engine::GameObject* panel = Build("Screens/InGamePanel");
    panel->SetActive(false);
    panel->GetComponent<InGamePanel>()->OpenPanel(
        std::make_shared<VertexNavigation::Models::PanelParams>(GameContentTypes::InGamePanel));
    levelText = Find(panel, "LevelText");
    // Boot comes last because it needs the current world that the base SetUp establishes. Its
    // ASSERT only leaves Boot itself, but a fatal failure during SetUp still keeps the test body
    // from running.
    Boot();
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after SetUp has skipped, hence the check of the renderer
    // before the draw list is touched.
    if (ctx && ctx->renderer) world.Get<engine::UiDrawList>().Clear();
    CommonScreensTest::TearDown();
  }

  void Render(const std::string& shot) { ctx->Render(world, shot); }
  engine::Color Pixel(float x, float y) const { return ctx->Pixel(x, y); }
  // Samples a point given as fractions of the object's screen rectangle, so the checks follow the
  // layout instead of fixed pixels. With x = 100 and width = 200, fx = 0.15 reads column 130.
  engine::Color At(engine::GameObject* go, float fx, float fy) const {
    engine::Rect r = ScreenRect(go);
    return Pixel(r.x + r.width * fx, r.y + r.height * fy);
  }
  // The margin below 1 accepts a face that blending has left slightly off pure white.
  static bool White(engine::Color c) { return c.r > 0.93f && c.g > 0.93f && c.b > 0.93f; }
  // Pixels of a label's rectangle, every third row, that stand out from the
  // white panel: its letters.
  int Ink(engine::GameObject* label) const {
    engine::Rect r = ScreenRect(label);
    int ink = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); y += 3)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
        engine::Color c = Pixel(static_cast<float>(x), static_cast<float>(y));
        // Adds up how far the three channels fall short of white. Black scores 3 and pure green 2,
        // so both count as ink; a grey of 0.8 scores 0.6 and does not, which keeps faint edge
        // pixels out of the count.
        if ((1 - c.r) + (1 - c.g) + (1 - c.b) > 0.9f) ++ink;
      }
    return ink;
  }
  // What every view of this kind shows: a white rounded panel whose corner
  // lets the dimmed game through, a title or header with letters, and the
  // game behind darkened.
  void ExpectFinishedPanel(engine::GameObject* view, const char* title) {
    engine::GameObject* panel = Find(view, "Panel");
    // The sample lies close to the side at mid height, 6% of the panel's width in from its edge.
    EXPECT_TRUE(White(At(panel, 0.06f, 0.5f))) << "panel face " << Str(At(panel, 0.06f, 0.5f));
    // Only 0.4% in from two edges: on a panel 400 pixels wide that is 1.6 pixels. A square corner
    // would be white here, so anything else shows that the rounding has cut it away.
    engine::Color corner = At(panel, 0.004f, 0.996f);
    EXPECT_FALSE(White(corner)) << "rounded corner " << Str(corner);
    EXPECT_GT(Ink(Find(view, title)), 40) << title;
    // A point near the screen's border, outside the panel. The dimming image is black at alpha B3
    // (179/255, about 0.7), so plain blending leaves some 30% of the sky: a blue of 1.0 would drop
    // to about 0.3, inside the 0.1 to 0.45 window checked below.
    engine::Color sky = Pixel(6, kShotHeight * 0.97f);
    EXPECT_LT(sky.b, 0.45f) << "the game behind is dimmed " << Str(sky);
    EXPECT_GT(sky.b, 0.1f) << "but still there " << Str(sky);
  }

  // Points at the context that Get hands out; the fixture does not own it. It is null until SetUp
  // runs.
  OffscreenContext* ctx = nullptr;
  engine::GameObject* levelText = nullptr;
};

TEST_F(CommonScreensRenderTest, TheTrackingConsentOverlayAsksWithAGlowingAllow) {
  // Goes through the event rather than opening the overlay directly, so this also covers the
  // subscription made in Boot. No other overlay is active, so the controller opens this one at
  // once.
  engine::EventTestAccess::Raise(vtx::VtxHqIDFAController::IDFACustomUiAuthorizationInitiated, true, true);
  world.RunFor(1.2f);  // scaled in, and the glow back at full strength
  // Stops the test here with a readable name if another overlay or none is up, before the lookups
  // below depend on the view.
  ASSERT_EQ(ActiveOverlay(), "IDFAAuthorizationOverlay");
  Render("idfa_authorization_overlay");
  engine::GameObject* view = Find(root, "IDFAAuthorizationOverlay");
  ExpectFinishedPanel(view, "Header");
  EXPECT_GT(Ink(Find(view, "Description")), 40);
  // Green is judged by its lead over red, not by an absolute value, so the exact shade may vary.
  // The point sits left of the button's middle.
  engine::Color allow = At(Find(view, "AllowButton"), 0.15f, 0.55f);
  EXPECT_GT(allow.g, allow.r + 0.25f) << "green allow " << Str(allow);
  engine::Color glow = At(Find(view, "Glow"), 0.5f, 0.82f);
  EXPECT_GT(glow.g, glow.b + 0.1f) << "the glow around allow " << Str(glow);
  // The two checks bracket a light tone: a pixel such as (0.88, 0.88, 0.9) fails White, which
  // wants every channel above 0.93, yet its blue is above 0.8.
  engine::Color later = At(Find(view, "LaterButton"), 0.1f, 0.6f);
  EXPECT_FALSE(White(later)) << "the later button stands out " << Str(later);
  EXPECT_GT(later.b, 0.8f) << "in a quiet grey " << Str(later);
  // The header's "Allow now" is green, the rest ink.
  engine::Rect header = ScreenRect(Find(view, "Header"));
  int green = 0;
  for (int y = static_cast<int>(header.y); y < static_cast<int>(header.y + header.height); y += 2)
    for (int x = static_cast<int>(header.x); x < static_cast<int>(header.x + header.width); ++x) {
      engine::Color c = Pixel(static_cast<float>(x), static_cast<float>(y));
      // The upper limits on red and blue keep white panel pixels out, and the lower limit on green
      // keeps out dark letters, so only the coloured words are counted.
      if (c.g > 0.6f && c.r < 0.3f && c.b < 0.55f) ++green;
    }
  EXPECT_GT(green, 20);
}

TEST_F(CommonScreensRenderTest, TheNoInternetOverlayCoversThePanel) {
  // Opened straight through Nav, since CommonUiController has no part in showing this overlay.
  VertexNavigation::Nav::Overlay()->Open("NoInternetOverlay");
  world.RunFor(0.45f);
  Render("no_internet_overlay");
  engine::GameObject* view = Find(root, "NoInternetOverlay");
  ExpectFinishedPanel(view, "Title");
  EXPECT_GT(Ink(Find(view, "Message")), 40);
  engine::Color icon = At(Find(view, "Icon"), 0.2f, 0.5f);
  EXPECT_GT(icon.r, icon.g + 0.3f) << "red icon " << Str(icon);
}

TEST_F(CommonScreensRenderTest, TheUpdateRequiredPopupOffersTheUpdate) {
  // Raises the backend's event; the handler registered in Boot answers by registering the popup
  // with the popup manager.
  engine::EventTestAccess::Raise(vtx::VtxHqControllerBase::UpdateRequired);
  world.RunFor(1.0f);
  // A fatal check, so a popup that never opened ends the test before its pixels are read.
  ASSERT_NE(VertexNavigation::Nav::Popup()->ActiveView(), nullptr);
  Render("update_required_popup");
  engine::GameObject* view = Find(root, "UpdateRequiredPopup");
  ExpectFinishedPanel(view, "Title");
  engine::Color button = At(Find(view, "OkButton"), 0.15f, 0.55f);
  EXPECT_GT(button.g, button.r + 0.25f) << "green update " << Str(button);
  engine::Color icon = At(Find(view, "Icon"), 0.2f, 0.5f);
  EXPECT_GT(icon.b, icon.r + 0.3f) << "blue icon " << Str(icon);
}

// The views nothing in this game opens yet still look finished when opened.
TEST_F(CommonScreensRenderTest, TheOtherCommonViewsLookFinished) {
  // One view to check: popup decides which manager opens and closes it, and title names the label
  // whose letters are counted.
  struct Case {
    const char* view;
    bool popup;
    const char* title;
  };
  for (Case c : {Case{"ConsentOverlay", false, "Title"}, Case{"AdsNotReadyOverlay", false, "Title"},
                 Case{"NoAdsPopup", true, "Title"}}) {
    // Puts the view's name into each failure message, as all the cases share the same checks.
    SCOPED_TRACE(c.view);
    if (c.popup)
      VertexNavigation::Nav::Popup()->Register(c.view, VertexNavigation::NavigationType::Stack);
    else
      VertexNavigation::Nav::Overlay()->Open(c.view);
    world.RunFor(1.0f);
    Render(c.view);
    engine::GameObject* view = Find(root, c.view);
    ExpectFinishedPanel(view, c.title);
    // The conversion to std::string makes this compare the text; two const char pointers would
    // compare addresses.
    if (std::string(c.view) == "ConsentOverlay") {
      engine::Color link = Pixel(0, 0);
      int blue = 0;
      engine::Rect r = ScreenRect(Find(view, "Privacy"));
      for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); y += 2)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
          link = Pixel(static_cast<float>(x), static_cast<float>(y));
          // High blue with low red excludes both the white panel, whose red is high, and dark
          // letters, whose blue is low.
          if (link.b > 0.8f && link.r < 0.4f) ++blue;
        }
      EXPECT_GT(blue, 20) << "the link reads as a link";
    }
    if (c.popup)
      VertexNavigation::Nav::Popup()->CloseNow();
    else
      VertexNavigation::Nav::Overlay()->Close();
    // Gives the closed view a second to go before the next one opens, so that the two do not share
    // a screenshot.
    world.RunFor(1.0f);
  }

  // This overlay is judged by its ring instead of the shared panel checks. As the ring turns, gold
  // is counted over its whole rectangle and not at a fixed point.
  VertexNavigation::Nav::Overlay()->Open("LoadingOverlay");
  world.RunFor(1.0f);
  Render("LoadingOverlay");
  engine::GameObject* ring = Find(Find(root, "LoadingOverlay"), "Ring");
  int gold = 0;
  engine::Rect r = ScreenRect(ring);
  // Stepping by two both ways visits a quarter of the pixels, so more than 30 hits stand for
  // roughly 120 gold pixels on screen.
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); y += 2)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); x += 2) {
      engine::Color c = Pixel(static_cast<float>(x), static_cast<float>(y));
      if (c.r > 0.7f && c.g > 0.5f && c.b < 0.4f) ++gold;
    }
  EXPECT_GT(gold, 30) << "the turning ring";
}

}  // namespace
}  // namespace game
