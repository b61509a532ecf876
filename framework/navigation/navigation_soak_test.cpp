// Random sequences of navigation requests on the manual clock: whatever the
// order, no manager shows two views, no view shows that its manager does not
// list, and the dimming never stays over a screen with nothing on it.
#include <gtest/gtest.h>

#include <random>

#include "engine/ui/button.h"
#include "framework/navigation/navigation_test_support.h"

using namespace VertexNavigation;
using namespace VertexNavigation::Models;
using VertexNavigation::navtest::NavigationTest;

namespace {

class NavigationSoakTest : public NavigationTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  // The views of a manager whose objects are active.
  std::vector<ContentBase*> Shown(ContentManagerBase* manager) {
    std::vector<ContentBase*> out;
    for (const auto& [type, view] : manager->Definitions())
      if (view && view->GetGameObject()->ActiveSelf()) out.push_back(view.Get());
    return out;
  }
  // Empty when the state is one the managers allow.
  std::string Violation() {
    for (ContentManagerBase* manager : {static_cast<ContentManagerBase*>(panels),
                                        static_cast<ContentManagerBase*>(popups),
                                        static_cast<ContentManagerBase*>(overlays)}) {
      auto shown = Shown(manager);
      if (shown.size() > 1) return "two views shown: " + shown[0]->ContentType + ", " + shown[1]->ContentType;
      if (shown.size() == 1 && manager->ActiveView() != shown[0])
        return "shown but not listed: " + shown[0]->ContentType;
    }
    // Panels and overlays are shown exactly while they are listed.
    for (ContentManagerBase* manager :
         {static_cast<ContentManagerBase*>(panels), static_cast<ContentManagerBase*>(overlays)})
      if (manager->ActiveView() && !manager->ActiveView()->GetGameObject()->ActiveSelf())
        return "listed but hidden: " + manager->ActiveView()->ContentType;
    bool dimmedOverNothing = Active("Blacken") && popups->ActiveView() == nullptr && overlays->ActiveView() == nullptr;
    _dimmedFrames = dimmedOverNothing ? _dimmedFrames + 1 : 0;
    // Between a popup's close and the queue's next report it may stay a
    // few frames.
    if (_dimmedFrames > 10) return "dimming over an empty screen";
    return "";
  }

 private:
  int _dimmedFrames = 0;
};

}  // namespace

TEST_P(NavigationSoakTest, RandomRequestsNeverBreakTheManagers) {
  std::mt19937 rng(GetParam());
  auto pick = [&](std::initializer_list<const char*> names) {
    return std::string(*(names.begin() + std::uniform_int_distribution<int>(0, int(names.size()) - 1)(rng)));
  };
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  const auto panelTypes = {"PanelA", "PanelB", "MainMenuPanel", "AnimPanel", "Nope"};
  const auto popupTypes = {"PopupA", "PopupB", "PopupC", "PopupT", "Nope"};
  View<navtest::TestAsyncPopup>("AsyncPopup")->ContentSeconds = 0.3f;

  for (int step = 0; step < 3000; ++step) {
    int op = std::uniform_int_distribution<int>(0, 15)(rng);
    switch (op) {
      case 0: panels->Open(pick(panelTypes)); break;
      case 1:
      case 2: panels->ChangePanel(pick(panelTypes)); break;
      case 3: panels->Close(); break;
      case 4: Nav::HandleEscapeButton(); break;
      case 5:
      case 6:
        popups->Register(std::make_shared<PopupParams>(
            pick(popupTypes), chance(0.5) ? NavigationType::Stack : NavigationType::Queue, chance(0.1)));
        break;
      case 7:
        // Without the loading overlay: that one is opened past the
        // one-overlay check, which callers must keep to short waits.
        popups->Register(std::make_shared<AsyncPopupParams>("AsyncPopup", chance(0.5) ? -1 : 1, false));
        break;
      case 8: chance(0.5) ? popups->Close() : popups->CloseNow(); break;
      case 9: popups->Restore(pick(popupTypes)); break;
      case 10: overlays->Open(chance(0.5) ? "OverlayA" : "LoadingOverlay"); break;
      case 11: overlays->Close(); break;
      case 12: popups->ShouldOpenPopup = chance(0.7); break;
      case 13: View<navtest::AnimatedPanel>("AnimPanel")->FinishAnimations(); break;
      case 14: View<engine::Button>("CloseA")->Press(); break;
      case 15: chance(0.5) ? popups->CloseButtonClicked() : overlays->CloseButtonClicked(); break;
    }
    int frames = chance(0.1) ? std::uniform_int_distribution<int>(10, 60)(rng)
                             : std::uniform_int_distribution<int>(0, 3)(rng);
    for (int f = 0; f < frames; ++f) {
      world->Frame(kFrame);
      std::string violation = Violation();
      ASSERT_EQ(violation, "") << "step " << step << ", seed " << GetParam();
    }
  }
  // Left alone, everything still drains. (Frame by frame: the back button
  // may have asked the application to quit, which ends RunFor early.)
  popups->ShouldOpenPopup = true;
  for (int i = 0; i < 1000 && (popups->ActiveView() || !popups->IsQueueStackEmpty()); ++i) {
    View<navtest::AnimatedPanel>("AnimPanel")->FinishAnimations();
    panels->ChangePanel("PanelA");
    popups->CloseNow();
    for (int f = 0; f < 30; ++f) {
      world->Frame(kFrame);
      ASSERT_EQ(Violation(), "") << "popup " << ActivePopup() << ", waiting " << popups->WaitingList().Count()
                                 << ", panel " << ActivePanel() << ", overlay " << ActiveOverlay();
    }
  }
  EXPECT_EQ(popups->ActiveView(), nullptr);
  EXPECT_TRUE(popups->IsQueueStackEmpty());
}

INSTANTIATE_TEST_SUITE_P(Seeds, NavigationSoakTest, ::testing::Values(1u, 2u, 3u));
