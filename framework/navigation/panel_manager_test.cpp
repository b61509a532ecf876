// Panels one at a time, and the back button.
#include "framework/navigation/panel_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/navigation/navigation_test_support.h"

using namespace VertexNavigation;
using namespace VertexNavigation::Models;
using VertexNavigation::navtest::NavigationTest;

namespace {
using Events = std::vector<std::string>;
}

// ChangePanel works in two halves: the old panel closes inside the call and the new one opens
// later, so between them the manager has no active view and PreviousPanelView already holds the
// panel that closed.
TEST_F(NavigationTest, PanelTransitionsRaiseTheirEventsInOrder) {
  Record(panels);
  ASSERT_NE(panels->Open("PanelA"), nullptr);
  EXPECT_EQ(events, (Events{"Opening:PanelA", "ActiveViewChanged:PanelA", "Opened:PanelA"}));
  EXPECT_TRUE(Active("PanelA"));

  events.clear();
  panels->ChangePanel("PanelB");
  EXPECT_EQ(events, (Events{"Closing:PanelA", "Closed:PanelA"})) << "the old panel closes at once";
  EXPECT_FALSE(Active("PanelA"));
  EXPECT_EQ(panels->ActiveView(), nullptr);
  EXPECT_EQ(panels->PreviousPanelView.Get(), View<PanelView>("PanelA"));
  Frames(1);
  EXPECT_EQ(events.size(), 2u) << "the new one waits a fixed-update interval of real time";
  // With the frame above, three frames have passed since the change, enough for the interval to
  // elapse; the list still holds the two closing events and gains three.
  Frames(2);
  EXPECT_EQ(events, (Events{"Closing:PanelA", "Closed:PanelA", "Opening:PanelB", "ActiveViewChanged:PanelB",
                            "Opened:PanelB"}));
  EXPECT_TRUE(Active("PanelB"));

  events.clear();
  panels->ChangePanel("PanelB");
  Settle();
  EXPECT_TRUE(events.empty()) << "the panel already shown is not reopened";

  panels->Close();
  EXPECT_EQ(events, (Events{"Closing:PanelB", "Closed:PanelB"}));
  EXPECT_EQ(ActivePanel(), "");
}

// From an empty manager ChangePanel has nothing to close, so it opens inside the call and keeps
// the very parameters object it was given.
TEST_F(NavigationTest, ChangePanelKeepsTheParametersAndOpenRefusesASecondPanel) {
  auto params = std::make_shared<PanelParams>("PanelA");
  panels->ChangePanel(params);  // from empty: at once
  EXPECT_EQ(panels->ActiveParams(), params);
  auto* view = panels->ActivePanelView();
  ASSERT_EQ(view, View<PanelView>("PanelA"));
  EXPECT_EQ(view->Params(), params);
  auto copy = view->GetParameters();
  EXPECT_NE(copy, params);
  EXPECT_EQ(copy->ContentType, "PanelA");

  // A second object with the same content type: the request counts as one for the panel already
  // shown and is dropped, its new parameters included.
  panels->ChangePanel(std::make_shared<PanelParams>("PanelA"));
  EXPECT_EQ(panels->ActiveParams(), params) << "the parameters are not replaced";

  EXPECT_EQ(panels->Open("PanelB"), nullptr);
  EXPECT_EQ(Errors("PanelA is ALREADY opened. Close it or use ChangePanel"), 1);
  EXPECT_EQ(ActivePanel(), "PanelA");
  EXPECT_FALSE(Active("PanelB"));
}

// The first change closes PanelA and leaves PanelB to open after the interval. The second finds
// nothing active and opens MainMenuPanel at once, so when PanelB's turn comes the manager is
// occupied and Open refuses it with an error.
TEST_F(NavigationTest, TwoChangePanelsInOneFrameLeaveTheSecondOpenAndRefuseTheFirst) {
  panels->Open("PanelA");
  panels->ChangePanel("PanelB");
  panels->ChangePanel("MainMenuPanel");
  EXPECT_EQ(ActivePanel(), "MainMenuPanel") << "the second opens at once from the empty manager";
  Settle();
  EXPECT_EQ(Errors("MainMenuPanel is ALREADY opened. Close it or use ChangePanel"), 1);
  EXPECT_EQ(ActivePanel(), "MainMenuPanel");
  EXPECT_FALSE(Active("PanelB"));
  EXPECT_FALSE(Active("PanelA"));
}

TEST_F(NavigationTest, GetPanelViewLooksUpWithoutOpening) {
  EXPECT_EQ(panels->GetPanelView("PanelB"), View<PanelView>("PanelB"));
  EXPECT_FALSE(Active("PanelB"));
  // Caught by hand so that the message can be compared as well as the type.
  try {
    panels->GetPanelView("Nope");
    ADD_FAILURE() << "an unknown panel is an argument error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Content type Nope is not defined as a panel!");
  }
  EXPECT_EQ(panels->ActivePanelView(), nullptr);
}

struct QuitCase {
  float secondsApart;
  bool quits;
};

class BackButtonQuitTest : public NavigationTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(BackButtonQuitTest, OnTheMainMenuASecondPressWithinASecondQuits) {
  panels->Open("MainMenuPanel");
  world->RunFor(1.5f, 0.25f);
  Nav::HandleEscapeButton();
  EXPECT_FALSE(world->QuitRequested()) << "a first press only asks";
  // One frame of exactly this length separates the presses, so the gap is the case's value and not
  // a sum of frames.
  world->Frame(GetParam().secondsApart);
  Nav::HandleEscapeButton();
  EXPECT_EQ(world->QuitRequested(), GetParam().quits) << GetParam().secondsApart << " s apart";
  EXPECT_EQ(ActivePanel(), "MainMenuPanel");
}

// The limit itself is excluded: 0.999 seconds apart quits, 1.0 does not.
INSTANTIATE_TEST_SUITE_P(Intervals, BackButtonQuitTest,
                         ::testing::Values(QuitCase{0.999f, true}, QuitCase{1.0f, false}, QuitCase{0.2f, true},
                                           QuitCase{3.0f, false}));

TEST_F(NavigationTest, BackButtonAwayFromTheMainMenuGoesToIt) {
  Nav::HandleEscapeButton();
  EXPECT_EQ(ActivePanel(), "") << "no panel: nothing to do";
  panels->Open("PanelA");
  engine::BackButton::Press();  // as the scene wires it
  Settle();
  EXPECT_EQ(ActivePanel(), "MainMenuPanel");
  EXPECT_FALSE(world->QuitRequested());
}

TEST_F(NavigationTest, BackButtonClosesAPopupWithACloseButtonAndStillAppliesThePanelRule) {
  panels->Open("PanelA");
  struct Case {
    const char* popup;
    bool closes;
  } cases[] = {{"PopupA", true}, {"PopupB", false}};
  for (const auto& c : cases) {
    // The first pass ends on MainMenuPanel, so the second must return to PanelA for the switch to
    // the main menu to be visible.
    popups->CloseNow();
    panels->ChangePanel("PanelA");
    Settle();
    popups->Register(c.popup, NavigationType::Queue);
    Settle();
    ASSERT_EQ(ActivePopup(), c.popup);
    Nav::HandleEscapeButton();
    Settle();
    EXPECT_EQ(ActivePopup(), c.closes ? "" : c.popup) << c.popup;
    EXPECT_EQ(ActivePanel(), "MainMenuPanel") << c.popup;
  }
}

TEST_F(NavigationTest, WithoutAMainMenuTheBackButtonLeavesTheManagerEmpty) {
  // PanelA closes before the missing definition is noticed, so the failure shows as one error and
  // an empty manager, not as PanelA staying open.
  panels->Variations["Default"].Remove("MainMenuPanel");
  panels->Open("PanelA");
  Nav::HandleEscapeButton();
  Settle();
  EXPECT_EQ(ActivePanel(), "");
  EXPECT_EQ(Errors("Content Definition could NOT be found!"), 1);
}
