// The popup queue: one waiting list, one draining routine, the per-panel
// rules, restores, and the asynchronous popup.
#include "framework/navigation/popup_manager.h"

#include <gtest/gtest.h>

#include "framework/navigation/navigation_test_support.h"

using namespace VertexNavigation;
using namespace VertexNavigation::Models;
using VertexNavigation::navtest::NavigationTest;
using VertexNavigation::navtest::TestAsyncPopup;

namespace {
using Names = std::vector<std::string>;

// Counts the manager's events and keeps the content types in the order in which Opened was raised,
// which the tests compare with the order of requests.
class PopupQueueTest : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    popups->Opened.Add([this](const std::string& type) { opened.push_back(type); });
    popups->IncomingPopupScreen.Add([this] { ++incoming; });
    popups->AllPopupsClosed.Add([this] { ++allClosed; });
  }
  // Closes whatever is shown, one after another, until nothing is left.
  void CloseAll() {
    // Ten rounds at most, so that a popup that never closes cannot hang the test. A round with
    // nothing shown only gives the draining routine time.
    for (int i = 0; i < 10 && (popups->ActiveView() || !popups->IsQueueStackEmpty()); ++i) {
      popups->Close();
      Settle();
    }
  }
  Names opened;
  int incoming = 0;
  int allClosed = 0;
};
}  // namespace

// PopupA is on screen when the other two arrive, so both wait. As a queue entry PopupC goes behind
// PopupB, as a stack entry in front of it.
TEST_F(PopupQueueTest, WaitingPopupsOpenInQueueOrderAndStackEntriesFirst) {
  struct Case {
    NavigationType second;
    Names order;
  } cases[] = {{NavigationType::Queue, {"PopupA", "PopupB", "PopupC"}},
               {NavigationType::Stack, {"PopupA", "PopupC", "PopupB"}}};
  for (const auto& c : cases) {
    opened.clear();
    popups->Register("PopupA", NavigationType::Queue);
    Settle();
    popups->Register("PopupB", NavigationType::Queue);
    popups->Register("PopupC", c.second);
    Settle();
    EXPECT_EQ(ActivePopup(), "PopupA") << "one popup at a time";
    CloseAll();
    EXPECT_EQ(opened, c.order);
  }
  EXPECT_EQ(incoming, 6);
  EXPECT_GE(allClosed, 1);
  EXPECT_EQ(popups->ActiveView(), nullptr);
}

// Register alone opens nothing: the routine yields to the end of a frame before it pops the entry.
// The canvas order is 10, so both values come to 15.
TEST_F(PopupQueueTest, APopupOpensAtTheEndOfTheNextFrameWithItsSortingOrder) {
  auto params = std::make_shared<PopupParams>("PopupB");
  popups->Register(params);
  EXPECT_EQ(ActivePopup(), "") << "the draining routine opens it, not the request";
  Frames(1);
  EXPECT_EQ(ActivePopup(), "PopupB");
  EXPECT_EQ(params->SortingOrder, 15) << "the popup canvas's order plus 5";
  EXPECT_EQ(popups->CurrentOrder(), 15);
}

// PopupA is on the no-duplicate list, PopupB is not. The second request meets the first in the
// waiting list, since no frame has run; the third meets it as the active popup.
TEST_F(PopupQueueTest, ANoDuplicatePopupIsRequestedOnceWhileShownOrWaiting) {
  popups->Register("PopupA", NavigationType::Queue);
  popups->Register("PopupA", NavigationType::Stack);  // waiting
  EXPECT_EQ(Errors("Same content with type PopupA exists in queue. Discarding..."), 1);
  Settle();
  ASSERT_EQ(ActivePopup(), "PopupA");
  popups->Register("PopupA", NavigationType::Queue);  // shown
  EXPECT_EQ(Errors("Same content with type PopupA exists in queue. Discarding..."), 2);
  EXPECT_EQ(incoming, 1) << "refused requests are not announced";
  EXPECT_TRUE(popups->IsQueueStackEmpty());
  popups->Register("PopupB", NavigationType::Queue);
  popups->Register("PopupB", NavigationType::Queue);
  EXPECT_TRUE(popups->ExistsInQueue("PopupB"));
  EXPECT_EQ(popups->WaitingList().Count(), 2u) << "other popups may be asked for twice";
}

// PanelB's blacklist names PopupC, so the routine stops and the manager waits for a panel to open.
// Closing PopupB starts the routine again, but the same panel is still active and holds PopupC
// back until PanelA opens.
TEST_F(PopupQueueTest, AHeldBackPopupWaitsForTheNextPanelAndThenOpens) {
  panels->Open("PanelB");  // holds PopupC back
  popups->Register("PopupC", NavigationType::Queue);
  EXPECT_EQ(popups->WaitingList().PeekStack().Params->NavigationType, NavigationType::Stack)
      << "a held-back request waits at the front";
  Settle();
  EXPECT_EQ(ActivePopup(), "");
  // A request that may open goes ahead of it (the front entry holds the
  // rest back, so it is sent to the front too).
  popups->Register("PopupB", NavigationType::Queue);
  Settle();
  EXPECT_EQ(ActivePopup(), "PopupB");
  popups->Close();
  Settle();
  EXPECT_EQ(ActivePopup(), "") << "PopupC still waits";
  EXPECT_FALSE(Active("Blacken")) << "no dimming over a screen with nothing on it";
  panels->ChangePanel("PanelA");
  Settle();
  EXPECT_EQ(opened, (Names{"PopupB", "PopupC"}));
  EXPECT_TRUE(Active("Blacken"));
}

// With the switch off ShouldOpen answers no, so each request is pushed to the front: PopupA, then
// PopupB ahead of it, then PopupT ahead of both.
TEST_F(PopupQueueTest, WhileSwitchedOffOnlyAForcedFrontEntryOpens) {
  popups->ShouldOpenPopup = false;
  popups->Register("PopupA", NavigationType::Queue);
  popups->Register("PopupB", NavigationType::Queue);
  Settle();
  EXPECT_EQ(ActivePopup(), "");
  EXPECT_EQ(popups->WaitingList().PeekStack().Params->ContentType, "PopupB") << "requests become stack entries";
  EXPECT_FALSE(Active("Blacken"));
  popups->Register(std::make_shared<PopupParams>("PopupT", NavigationType::Queue, true));
  Settle();
  EXPECT_EQ(ActivePopup(), "PopupT") << "sent to the front, and forced";
  popups->Close();
  Settle();
  EXPECT_EQ(ActivePopup(), "") << "the next front entry is not forced";
  EXPECT_FALSE(Active("Blacken"));
  // PopupC is requested with the switch on, so it stays a queue entry and goes behind PopupB and
  // PopupA, which gives the order checked below.
  popups->ShouldOpenPopup = true;
  popups->Register("PopupC", NavigationType::Queue);
  CloseAll();
  EXPECT_EQ(opened, (Names{"PopupT", "PopupB", "PopupA", "PopupC"}));
}

// Register still turns this into a stack entry because of the blacklist; once it is at the front,
// ForceShow is tested before the rules.
TEST_F(PopupQueueTest, AForcedPopupOpensWhileTheActivePanelHoldsItBack) {
  panels->Open("PanelB");
  popups->Register(std::make_shared<PopupParams>("PopupC", NavigationType::Queue, true));
  Settle();
  EXPECT_EQ(ActivePopup(), "PopupC");
}

// PopupB is defined but has no parameters yet, and Nope is not defined at all; both are refused
// before IncomingPopupScreen is raised.
TEST_F(PopupQueueTest, RestoreReopensWithThePreviousParametersAheadOfTheQueue) {
  EXPECT_FALSE(popups->Restore("PopupB"));
  EXPECT_EQ(Errors("ATTEMPTED TO RESTORE A POPUP NEVER OPENED BEFORE! THIS IS NOT ALLOWED!"), 1);
  EXPECT_FALSE(popups->Restore("Nope"));
  EXPECT_EQ(incoming, 0);

  int openCallbacks = 0;
  auto first = std::make_shared<PopupParams>("PopupB");
  first->OpenCallback = [&] { ++openCallbacks; };
  popups->Register(first);
  Settle();
  popups->Close();
  Settle();
  popups->Register("PopupA", NavigationType::Queue);
  popups->Register("PopupC", NavigationType::Queue);
  // The restore is pushed ahead of the two queued popups. It carries the object of the first
  // opening, so the callback set on it runs a second time.
  ASSERT_TRUE(popups->Restore("PopupB"));
  EXPECT_TRUE(popups->WaitingList().PeekStack().Restore);
  Settle();
  EXPECT_EQ(ActivePopup(), "PopupB");
  EXPECT_EQ(popups->ActiveParams(), first) << "the same parameters as before";
  EXPECT_EQ(openCallbacks, 2);
  CloseAll();
  EXPECT_EQ(opened, (Names{"PopupB", "PopupB", "PopupA", "PopupC"}));
}

// While PopupB is active, the two calls naming PopupC each log a warning and touch nothing.
TEST_F(PopupQueueTest, ClosingByContentTypeClosesOnlyTheActiveOne) {
  popups->Register("PopupB", NavigationType::Queue);
  Settle();
  popups->Close("PopupC");
  popups->CloseNow("PopupC");
  EXPECT_EQ(log->OfType(engine::LogType::Warning).size() >= 2, true);
  EXPECT_TRUE(log->Contains(engine::LogType::Warning, "Popup is NOT active: PopupC"));
  Settle();
  EXPECT_EQ(ActivePopup(), "PopupB");
  popups->CloseNow("PopupB");
  EXPECT_EQ(ActivePopup(), "");
  popups->CloseButtonClicked();
  EXPECT_EQ(Errors("ActivePopupView is NULL!"), 1);
}

// Nope leaves the waiting list before the lookup fails, and the routine starts again for PopupC
// behind it.
TEST_F(PopupQueueTest, AnEntryThatCannotOpenIsLostAndTheRestStillOpen) {
  popups->Register("PopupB", NavigationType::Queue);
  Settle();
  popups->Register("Nope", NavigationType::Queue);
  popups->Register("PopupC", NavigationType::Queue);
  CloseAll();
  EXPECT_EQ(Errors("Content Definition could NOT be found!"), 1);
  EXPECT_EQ(opened, (Names{"PopupB", "PopupC"}));
  EXPECT_FALSE(Active("Blacken")) << "the dimming goes once nothing is left";
}

// No later frame opens PopupB by itself, only the panel's report: the routine has ended and left a
// listener on AllAnimationsFinished.
TEST_F(PopupQueueTest, PopupsWaitForThePanelsEntryAnimations) {
  panels->Open("AnimPanel");
  popups->Register("PopupB", NavigationType::Queue);
  Settle();
  EXPECT_EQ(ActivePopup(), "");
  View<navtest::AnimatedPanel>("AnimPanel")->FinishAnimations();
  Settle();
  EXPECT_EQ(ActivePopup(), "PopupB");
}

// AnimPanel never reports here. The subscription to the next panel opening, made alongside the one
// to the animations, starts the routine when PanelA opens.
TEST_F(PopupQueueTest, APanelThatGivesWayBeforeItsAnimationsEndHoldsNothingBack) {
  panels->Open("AnimPanel");
  popups->Register("PopupB", NavigationType::Queue);
  Settle();
  EXPECT_FALSE(Active("Blacken")) << "no dimming while the panel animates with nothing on it";
  panels->ChangePanel("PanelA");
  Settle();
  EXPECT_EQ(ActivePopup(), "PopupB");
}

TEST_F(PopupQueueTest, AnAsyncPopupClosedAtOnceWhilePreparingNeverShows) {
  auto* view = View<TestAsyncPopup>("AsyncPopup");
  view->ContentSeconds = 0.5f;
  popups->Register(std::make_shared<PopupParams>("AsyncPopup"));
  Frames(2);
  ASSERT_EQ(ActiveOverlay(), "LoadingOverlay");
  overlays->Close();  // someone else closes the loading overlay
  popups->CloseNow();
  EXPECT_EQ(ActivePopup(), "");
  Settle();
  EXPECT_FALSE(Active("AsyncPopup"));
  EXPECT_EQ(view->Prepared, 0) << "its preparation ended with it";
  overlays->Open("OverlayA");
  // Five seconds of content against a limit of one: 1.5 seconds of running is past the limit and
  // well short of the content.
  view->ContentSeconds = 5;
  popups->Register(std::make_shared<AsyncPopupParams>("AsyncPopup", 1, false));
  RunFor(1.5f);
  EXPECT_TRUE(log->Contains("Waiting timer has finished. Closing popup!"));
  EXPECT_EQ(ActiveOverlay(), "OverlayA") << "a time-out closes no overlay it did not open";
}

TEST_F(PopupQueueTest, AnAsyncPopupShowsBehindTheLoadingOverlayOnceItsContentIsReady) {
  auto* view = View<TestAsyncPopup>("AsyncPopup");
  view->ContentSeconds = 0.5f;
  popups->Register(std::make_shared<PopupParams>("AsyncPopup"));
  Frames(2);
  EXPECT_EQ(ActivePopup(), "AsyncPopup");
  EXPECT_EQ(ActiveOverlay(), "LoadingOverlay");
  EXPECT_FALSE(Active("AsyncPopup")) << "nothing shows while the content is prepared";
  view->CloseButtonClicked();  // ignored until it has opened
  // Just past the 0.5 seconds that the content takes.
  RunFor(0.6f);
  EXPECT_EQ(view->Prepared, 1);
  EXPECT_EQ(ActiveOverlay(), "");
  EXPECT_TRUE(Active("AsyncPopup"));
  RunFor(0.4f);
  EXPECT_EQ(opened, (Names{"AsyncPopup"}));
  EXPECT_EQ(view->PopupParams->WaitTimeInSeconds, -1) << "a plain request is wrapped without a limit";
  popups->Close();
  Settle();
  EXPECT_EQ(ActivePopup(), "");
}

// The content would take 30 seconds and the limit is 5, so the popup can end only by the time-out.
TEST_F(PopupQueueTest, AnAsyncPopupPastItsTimeLimitClosesWithoutEverShowing) {
  auto* view = View<TestAsyncPopup>("AsyncPopup");
  view->ContentSeconds = 30;
  int activations = 0;
  view->Opening.Add([&] { ++activations; });
  popups->Register(std::make_shared<AsyncPopupParams>("AsyncPopup", 5, true));
  Frames(2);
  ASSERT_EQ(ActiveOverlay(), "LoadingOverlay");
  const double openedAt = world->TimeState().unscaledTime;
  double closingAt = -1;
  popups->Closing.Add([&](const std::string&) {});  // the view closes itself, not through the manager
  view->Closed.Add([&](bool) {});
  // Steps frame by frame to catch the moment the loading overlay goes. The bound of 6 seconds ends
  // the loop if it never does; closingAt then stays -1 and fails the check.
  while (world->TimeState().unscaledTime - openedAt < 6 && closingAt < 0) {
    world->Frame(kFrame);
    if (ActiveOverlay().empty()) closingAt = world->TimeState().unscaledTime - openedAt;
  }
  EXPECT_GE(closingAt, 5.0);
  EXPECT_LE(closingAt, 5.1 + kFrame);
  EXPECT_TRUE(log->Contains("Waiting timer has finished. Closing popup!"));
  Settle();
  EXPECT_EQ(ActivePopup(), "");
  EXPECT_EQ(activations, 0) << "never shown";
  EXPECT_EQ(view->Prepared, 0);
  EXPECT_TRUE(opened.empty());
  // Long enough for a preparation still running to finish its 30 seconds and be counted.
  RunFor(30);
  EXPECT_EQ(view->Prepared, 0) << "its preparation was stopped";
}

// Failing conditions leave the manager free again, so PopupB, waiting behind, opens; the failed
// popup never raises Opened.
TEST_F(PopupQueueTest, AnAsyncPopupWhoseConditionsFailClosesAndTheNextOneOpens) {
  View<TestAsyncPopup>("AsyncPopup")->ConditionsMet = false;
  popups->Register(std::make_shared<PopupParams>("AsyncPopup"));
  popups->Register("PopupB", NavigationType::Queue);
  Settle();
  EXPECT_EQ(opened, (Names{"PopupB"}));
  EXPECT_EQ(ActiveOverlay(), "") << "no loading overlay for a popup that will not show";
}
