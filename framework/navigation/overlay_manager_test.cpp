// Overlays, the dimming background and what it lifts, and input to the views
// below it.
#include "framework/navigation/overlay_manager.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/raw_image.h"
#include "framework/navigation/navigation_test_support.h"

using namespace VertexNavigation;
using namespace VertexNavigation::Models;
using VertexNavigation::navtest::NavigationTest;

namespace {

class DimmingTest : public NavigationTest {
 protected:
  engine::Transform* Background() { return Find("Blacken")->GetTransform(); }
  std::string BackgroundParent() {
    engine::Transform* parent = Background()->Parent();
    return parent ? parent->GetGameObject()->Name() : "";
  }
  // Siblings are drawn in order, so index 0 lies behind the rest.
  bool BackgroundFirst() { return Background()->GetSiblingIndex() == 0; }
  float Alpha() { return View<engine::RawImage>("Blacken")->GetColor().a; }
  std::string CurrencyParent() { return Find("Currency")->GetTransform()->Parent()->GetGameObject()->Name(); }
  void ShowPopup(const char* type) {
    popups->Register(type, NavigationType::Queue);
    Settle();
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(ActivePopup(), type);
  }
};

}  // namespace

TEST_F(NavigationTest, OneOverlayAtATimeByContentType) {
  ASSERT_NE(overlays->Open("OverlayA"), nullptr);
  // The first overlay is still scaling in, as no frame has run since. It already counts as active,
  // so the second is refused.
  EXPECT_EQ(overlays->Open("LoadingOverlay"), nullptr);
  EXPECT_EQ(Errors("Can NOT open LoadingOverlay overlay because OverlayA is ALREADY active!"), 1);
  EXPECT_EQ(overlays->ActiveOverlayView(), overlays->GetOverlayView("OverlayA"));
  EXPECT_THROW(overlays->GetOverlayView("Nope"), vtx::KeyNotFoundException);
  overlays->Close();
  Settle();
  EXPECT_EQ(overlays->ActiveOverlayView(), nullptr);
  overlays->CloseButtonClicked();
  EXPECT_EQ(Errors("ActivePopupView is NULL!"), 1);
}

TEST_F(DimmingTest, TheBackgroundFollowsPopupsAndOverlaysBetweenTheLayers) {
  EXPECT_FALSE(Active("Blacken"));
  ShowPopup("PopupB");
  EXPECT_TRUE(Active("Blacken"));
  EXPECT_EQ(BackgroundParent(), "Popups");
  EXPECT_TRUE(BackgroundFirst()) << "drawn behind every popup";

  // No Settle follows, so these checks require the dimming to move within the Open call and not
  // after the animation.
  overlays->Open("OverlayA");
  EXPECT_EQ(BackgroundParent(), "Overlays");
  EXPECT_TRUE(BackgroundFirst());
  overlays->Close();
  Settle();
  EXPECT_EQ(BackgroundParent(), "Popups") << "back under the popup still shown";
  EXPECT_TRUE(Active("Blacken"));

  // The reverse order of closing: the popup goes first, and the dimming must stay with the overlay
  // until that closes too.
  overlays->Open("OverlayA");
  Settle();
  popups->Close();
  Settle();
  EXPECT_EQ(ActivePopup(), "");
  EXPECT_TRUE(Active("Blacken")) << "the overlay is still shown";
  EXPECT_EQ(BackgroundParent(), "Overlays");
  overlays->Close();
  Settle();
  EXPECT_FALSE(Active("Blacken"));
}

TEST_F(DimmingTest, ATransparentPopupClearsTheBackgroundOnlyWhileItIsShown) {
  const float initial = Alpha();
  ASSERT_GT(initial, 0.5f);
  popups->Register("PopupT", NavigationType::Queue);
  // Waits in the queue behind PopupT, so closing PopupT leads straight to another opening with no
  // new request.
  popups->Register("PopupC", NavigationType::Queue);
  Settle();
  ASSERT_EQ(ActivePopup(), "PopupT");
  EXPECT_FLOAT_EQ(Alpha(), 0);
  // No alpha is negative, so the comparison below fails if Opening is not raised at all.
  float alphaWhenNextOpened = -1;
  popups->Opening.Add([&](const std::string&) { alphaWhenNextOpened = Alpha(); });
  popups->Close();
  Settle();
  ASSERT_EQ(ActivePopup(), "PopupC");
  EXPECT_FLOAT_EQ(alphaWhenNextOpened, initial) << "restored before the next one opens";
  EXPECT_FLOAT_EQ(Alpha(), initial);
}

TEST_F(DimmingTest, ALiftedObjectFollowsThePopupUnlessAnOverlayCoversIt) {
  EXPECT_EQ(CurrencyParent(), "MainCanvas");
  ShowPopup("PopupB");  // lists the currency
  EXPECT_EQ(CurrencyParent(), "Blacken");
  // While an overlay is shown its own listing decides, so the currency goes home although PopupB
  // is still open.
  overlays->Open("LoadingOverlay");  // does not
  EXPECT_EQ(CurrencyParent(), "MainCanvas");
  // The scene starts the currency after Panels, at index 1; on its return it is placed first.
  EXPECT_EQ(Find("Currency")->GetTransform()->GetSiblingIndex(), 0);
  overlays->Close();
  Settle();
  EXPECT_EQ(CurrencyParent(), "Blacken") << "the popup decides again once no overlay is shown";
  overlays->Open("OverlayA");  // lists it too
  EXPECT_EQ(CurrencyParent(), "Blacken");
  overlays->Close();
  Settle();
  popups->Close();
  Settle();
  EXPECT_EQ(CurrencyParent(), "MainCanvas");
}

TEST_F(DimmingTest, ThePanelBelowAPopupGetsNoTouches) {
  panels->Open("PanelA");
  int clicks = 0;
  View<engine::Button>("PanelButton")->OnClick().AddListener([&] { ++clicks; });
  // The button is 400 x 200 in the middle of the screen, under where the
  // 600 x 400 popup shows.
  auto tapButton = [&] {
    // The tap lands at (412.5, 1168), off centre but inside both rectangles. The button spans
    // 362.5 to 762.5 across and 1118 to 1318 up, the popup 262.5 to 862.5 and 1018 to 1418.
    // Whichever is on top must therefore take it.
    engine::Vector2 p{1125 / 2.0f - 150, 2436 / 2.0f - 50};
    engine::PointerInput::Down(0, p);
    engine::PointerInput::Up(0, p);
    // The press and release are only queued until a frame runs and delivers them.
    Frames(1);
  };
  tapButton();
  EXPECT_EQ(clicks, 1);
  ShowPopup("PopupB");
  tapButton();
  EXPECT_EQ(clicks, 1) << "the popup covers the button";
  // This local hides the fixture's member of the same name, the list of recorded events.
  engine::EventSystem* events = engine::EventSystem::CurrentIn(*world);
  ASSERT_NE(events, nullptr);
  // The point (20, 20) is near a screen corner, well outside the popup's rectangle.
  EXPECT_EQ(events->RaycastTop({20, 20}), Find("Blacken")) << "beside the popup the dimming takes the touch";
  popups->Close();
  Settle();
  // The same tap reaches the button again, which shows that the dimming stops taking touches once
  // hidden.
  tapButton();
  EXPECT_EQ(clicks, 2);
}
