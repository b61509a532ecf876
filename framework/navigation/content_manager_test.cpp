// What the three managers share: definitions, the activation step and its
// errors, the events, CloseAndDo, the parameter records and the views'
// animations and close buttons.
#include "framework/navigation/content_manager_base.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/ui/button.h"
#include "framework/navigation/async_popup_params.h"
#include "framework/navigation/loading_overlay_params.h"
#include "framework/navigation/navigation_test_support.h"

using namespace VertexNavigation;
using namespace VertexNavigation::Models;
using VertexNavigation::navtest::NavigationTest;

// Each false row differs from the record in one respect: another content type, a derived class
// with the same type, or no record at all. NavigationType and ForceShow differ in the second row
// and must not matter.
TEST(PopupParamsTest, EqualityLooksAtTheClassAndTheContentTypeOnly) {
  auto a = std::make_shared<PopupParams>("A", NavigationType::Queue, false);
  auto aStack = std::make_shared<PopupParams>("A", NavigationType::Stack, true);
  auto b = std::make_shared<PopupParams>("B");
  auto aAsync = std::make_shared<AsyncPopupParams>("A", 5, true);
  struct Case {
    const PopupParams* left;
    const ContentParams* right;
    bool equal;
  } cases[] = {
      {a.get(), a.get(), true},        // the same record
      {a.get(), aStack.get(), true},   // only the content type counts
      {a.get(), b.get(), false},       // another content type
      {a.get(), aAsync.get(), false},  // another run-time class
      {a.get(), nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.left->Equals(c.right), c.equal) << c.left->ContentType;
  // The static_cast picks the overload that takes a PopupParams reference. It compares content
  // types alone, so the same pair that was unequal through the base pointer is equal here.
  EXPECT_TRUE(a->Equals(static_cast<const PopupParams&>(*aAsync))) << "the typed form skips the class test";
  // Records that compare equal must hash alike, or a hashed lookup could miss one of them. The
  // hash therefore must not depend on the navigation type or the force flag.
  EXPECT_EQ(a->GetHashCode(), aStack->GetHashCode());
  EXPECT_EQ(a->ToString(), "VertexNavigation.Models.PopupParams");
}

TEST(PopupParamsTest, RecordsKeepTheirDefaults) {
  AsyncPopupParams named("X", 3, false, "", NavigationType::Stack, {}, true);
  EXPECT_EQ(named.LoadingOverlayContentType, "LoadingOverlay") << "an empty overlay type keeps the default";
  EXPECT_EQ(named.NavigationType, NavigationType::Stack);
  EXPECT_TRUE(named.ForceShow);
  PopupParams plain("Y", NavigationType::Stack, true);
  // Set so that the later check means something: without a callback on the source, an empty one on
  // the wrapper would prove nothing.
  plain.CloseCallback = [](bool) {};
  AsyncPopupParams wrapped(plain, 7);
  EXPECT_EQ(wrapped.ContentType, "Y");
  EXPECT_TRUE(wrapped.ShowLoadingOverlay);
  EXPECT_TRUE(wrapped.ForceShow);
  EXPECT_EQ(wrapped.NavigationType, NavigationType::Stack);
  EXPECT_EQ(wrapped.WaitTimeInSeconds, 7);
  EXPECT_FALSE(wrapped.CloseCallback) << "callbacks are not copied";
  LoadingOverlayParams loading(false);
  EXPECT_EQ(loading.ContentType, "LoadingOverlay");
  EXPECT_TRUE(loading.ShowBackgroundImage);
  EXPECT_FALSE(loading.IgnoreCloseButton);
  PanelParams panel("P");
  EXPECT_EQ(panel.CreateShallowCopy()->ContentType, "P");
}

TEST_F(NavigationTest, DefinitionsComeFromSceneDataAndAddDefinitionKeepsTheFirst) {
  EXPECT_EQ(panels->Definitions().Count(), 4u);
  EXPECT_EQ(popups->Definitions().Count(), 5u);
  // The lookup goes by C++ class, not by content type: AnimatedPanel is mapped to its type name
  // first and then looked up in the selected table.
  EXPECT_EQ(panels->GetDefinition<navtest::AnimatedPanel>(), View<navtest::AnimatedPanel>("AnimPanel"));
  EXPECT_THROW(panels->GetDefinition<navtest::TestPopup<1>>(), vtx::KeyNotFoundException);

  auto* other = View<PanelView>("PanelB");
  // A duplicate key is refused with an error and the stored view is left alone. The key is per
  // variation, which is why the same name is accepted under Winter below.
  panels->AddDefinition("PanelA", other, "Default");
  EXPECT_EQ(Errors("PanelA alreadys EXISTS in definitions!"), 1);
  EXPECT_EQ(panels->Definitions()["PanelA"].Get(), View<PanelView>("PanelA")) << "the first definition stays";

  panels->AddDefinition("PanelA", other, "Winter");
  EXPECT_TRUE(log->Contains(engine::LogType::Warning, "Variation Winter does not exist. Adding new."));
  EXPECT_EQ(panels->Variations["Winter"]["PanelA"].Get(), other);
  EXPECT_EQ(panels->Definitions().Count(), 4u) << "the selected variation is still Default";
}

// Activation must reject a request before it raises an event or takes the manager's active slot;
// otherwise a failed Open would leave the manager busy and block later ones.
TEST_F(NavigationTest, BadRequestsAreLoggedOnceAndChangeNothing) {
  Record(panels);
  Record(popups);
  Record(overlays);
  // A popup view among the panels, a panel among the overlays.
  panels->AddDefinition("Intruder", View<PopupView>("PopupB"), "Default");
  // AddDefinition stores a view of the wrong kind without complaint. The kind is tested when the
  // view is opened, which is where the two "is no" errors come from.
  overlays->AddDefinition("Stray", View<PanelView>("PanelB"), "Default");
  struct Case {
    const char* what;
    std::function<ContentBase*()> request;
    const char* error;
  } cases[] = {
      {"null panel params", [&] { return panels->Open(std::shared_ptr<PanelParams>()); },
       "Content Params could NOT be found!"},
      {"unknown panel", [&] { return panels->Open("Nope"); }, "Content Definition could NOT be found!"},
      {"wrong kind of panel", [&] { return panels->Open("Intruder"); }, "Intruder's view is no PanelView"},
      {"unknown popup", [&] { return popups->Open("Nope", NavigationType::Queue); },
       "Content Definition could NOT be found!"},
      {"null overlay params", [&] { return overlays->Open(std::shared_ptr<OverlayParams>()); },
       "Content Params could NOT be found!"},
      {"wrong kind of overlay", [&] { return overlays->Open("Stray"); }, "Stray's view is no OverlayView"},
  };
  for (const auto& c : cases) {
    // Clearing per case makes both counts belong to this request. One error in total and one with
    // the expected text together mean that nothing else was logged.
    log->Clear();
    EXPECT_EQ(c.request(), nullptr) << c.what;
    EXPECT_EQ(AllErrors(), 1) << c.what;
    EXPECT_EQ(Errors(c.error), 1) << c.what;
  }
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(panels->ActiveView(), nullptr);
  // PopupB is the view behind Intruder, so this shows that the refused view was not activated
  // either.
  EXPECT_FALSE(Active("PopupB"));
  // And the managers are still usable.
  EXPECT_NE(panels->Open("PanelA"), nullptr);
  EXPECT_NE(overlays->Open("OverlayA"), nullptr);
}

TEST_F(NavigationTest, AManagerWithoutADefaultTableOpensNothing) {
  // One Open logs two errors here: fetching the selected table fails first, and then the content
  // type is not found.
  panels->Variations.Clear();
  EXPECT_EQ(panels->Open("PanelA"), nullptr);
  EXPECT_EQ(Errors("Variation Default definitions does not exist. Fallback to Default."), 1);
  EXPECT_EQ(Errors("Content Definition could NOT be found!"), 1);
}

// The counter goes from 0 to 1 in the empty case and from 1 to 2 in the delayed one, so each check
// tells which of the two actions has run.
TEST_F(NavigationTest, CloseAndDoRunsAtOnceWhenEmptyAndOneFixedIntervalAfterClosedOtherwise) {
  Record(overlays);
  int runs = 0;
  overlays->CloseAndDo([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(events.empty()) << "an empty manager raises nothing";
  EXPECT_FALSE(overlays->CompareActiveContentType(""));

  // The last argument turns the animation off. The close then finishes inside CloseAndDo, and the
  // delay measured below is the fixed interval alone, with no scale-out time in it.
  overlays->Open(std::make_shared<OverlayParams>("OverlayA", false, true, false));
  EXPECT_TRUE(overlays->CompareActiveContentType("OverlayA"));
  bool emptyWhenRun = false;
  bool ranInsideClosed = false;
  // The counter is already 1 from the empty call, so a value above 1 seen by this listener would
  // mean that the second action ran before or during Closed.
  overlays->Closed.Add([&](const std::string&) { ranInsideClosed = runs > 1; });
  overlays->CloseAndDo([&] {
    ++runs;
    emptyWhenRun = overlays->ActiveView() == nullptr;
  });
  EXPECT_EQ(overlays->ActiveView(), nullptr) << "an overlay without animation closes at once";
  EXPECT_EQ(runs, 1) << "not inside Closed";
  EXPECT_FALSE(ranInsideClosed);
  // After one frame less than 0.02 s has passed and the action still waits; after three frames in
  // all the interval is over and it has run.
  Frames(1);
  EXPECT_EQ(runs, 1) << "a fixed interval (0.02 s) has not passed";
  Frames(2);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(emptyWhenRun);
  EXPECT_EQ(events, (std::vector<std::string>{"Opening:OverlayA", "ActiveViewChanged:OverlayA", "Opened:OverlayA",
                                              "Closing:OverlayA", "Closed:OverlayA"}));
}

// User callbacks run in the middle of a state change. An exception from one must be caught there,
// or the manager would stay half open or half closed.
TEST_F(NavigationTest, CallbacksThatThrowAreLoggedAndTheManagerMovesOn) {
  auto params = std::make_shared<OverlayParams>("OverlayA", false, true, false);
  params->OpenCallback = [] { throw std::runtime_error("open boom"); };
  params->CloseCallback = [](bool) { throw std::runtime_error("close boom"); };
  // Open still returns the view although its OpenCallback threw, so a non-null result says nothing
  // about the callback's success.
  ASSERT_NE(overlays->Open(params), nullptr);
  EXPECT_EQ(Errors("open boom"), 1);
  overlays->CloseAndDo([] { throw std::runtime_error("after boom"); });
  EXPECT_EQ(Errors("close boom"), 1);
  EXPECT_EQ(overlays->ActiveView(), nullptr);
  // The action after the close is deferred, so its exception can surface only once the fixed
  // interval has passed.
  Frames(3);
  EXPECT_EQ(Errors("after boom"), 1);
  EXPECT_NE(overlays->Open("OverlayA"), nullptr) << "still usable";
}

TEST_F(NavigationTest, PopupScalesInOutAndAnImmediateCloseKeepsItsScale) {
  engine::Transform* t = Find("PopupB")->GetTransform();
  popups->Open("PopupB", NavigationType::Queue);
  Settle();
  popups->Close();
  Settle();
  // This fixes the starting point: the next opening grows from 0.3 towards 1, so a value between
  // 0.5 and 1.2 after 0.15 s shows that it is under way.
  ASSERT_FLOAT_EQ(t->LocalScale().x, 0.3f) << "a closed popup rests scaled down";
  popups->Open("PopupB", NavigationType::Queue);
  RunFor(0.15f);
  float midway = t->LocalScale().x;
  EXPECT_GT(midway, 0.5f);
  EXPECT_LT(midway, 1.2f);
  // CloseNow hides the popup within the call and stops the running animation where it is, unlike
  // Close, which scales out first.
  popups->CloseNow();
  EXPECT_FALSE(Active("PopupB"));
  EXPECT_FLOAT_EQ(t->LocalScale().x, midway) << "an immediate close keeps the scale";
  // An opening animation still alive would carry the scale on to 1 during this wait.
  Settle();
  EXPECT_FLOAT_EQ(t->LocalScale().x, midway) << "and the killed opening does not go on";

  // Added after the interrupted opening, so the count covers just the opening that follows.
  int opened = 0;
  popups->Opened.Add([&](const std::string&) { ++opened; });
  popups->Open("PopupB", NavigationType::Queue);
  Frames(1);
  EXPECT_NEAR(t->LocalScale().x, midway, 0.1f) << "the next opening starts where it stood";
  RunFor(0.35f);
  EXPECT_EQ(opened, 1);
  EXPECT_FLOAT_EQ(t->LocalScale().x, 1.0f);
  popups->Close();
  // Scaling out takes longer than 0.1 s and is over by 0.25 s; the popup object must stay active
  // until then for the animation to be seen.
  RunFor(0.1f);
  EXPECT_TRUE(Active("PopupB")) << "still scaling out";
  RunFor(0.15f);
  EXPECT_FALSE(Active("PopupB"));
  EXPECT_FLOAT_EQ(t->LocalScale().x, 0.3f);
  EXPECT_EQ(opened, 1) << "one Opened per opening";
}

TEST_F(NavigationTest, OverlayOpensInTheSameCallWithoutAnimationAndScalesInWithIt) {
  int opened = 0;
  overlays->Opened.Add([&](const std::string&) { ++opened; });
  // With the animation off, Opened fires before Open returns, so code that needs the event must
  // subscribe before the call.
  overlays->Open(std::make_shared<OverlayParams>("OverlayA", false, true, false));
  EXPECT_EQ(opened, 1);
  EXPECT_FLOAT_EQ(Find("OverlayA")->GetTransform()->LocalScale().x, 1.0f);
  overlays->Close();
  EXPECT_FALSE(Active("OverlayA"));
  // Closing empties the active slot but keeps the view as the previous one.
  EXPECT_EQ(overlays->PreviousOverlayView.Get(), View<OverlayView>("OverlayA"));

  overlays->Open("OverlayA");  // animated by default
  // The count is still 1 from the first opening. An animated Open returns with the view at 0.3,
  // and Opened waits until the scale-in has ended.
  EXPECT_EQ(opened, 1);
  EXPECT_FLOAT_EQ(Find("OverlayA")->GetTransform()->LocalScale().x, 0.3f);
  RunFor(0.35f);
  EXPECT_EQ(opened, 2);
  overlays->Close();
  EXPECT_TRUE(Active("OverlayA")) << "scales out first";
  RunFor(0.25f);
  EXPECT_FALSE(Active("OverlayA"));
}

TEST_F(NavigationTest, TheCloseButtonShowsOnlyWhileThePopupIsFullyOpen) {
  // Register queues the request instead of showing the popup at once; the frames that follow give
  // the queue time to open it.
  popups->Register("PopupA", NavigationType::Queue);
  Frames(3);
  ASSERT_EQ(ActivePopup(), "PopupA");
  EXPECT_FALSE(Active("CloseA"));
  EXPECT_FALSE(Active("CloseAIcon")) << "its elements go with it";
  auto* button = View<engine::Button>("CloseA");
  // Pressed during the scale-in. The press must have no effect, since the button's object is still
  // inactive.
  button->Press();
  EXPECT_EQ(ActivePopup(), "PopupA") << "a hidden button cannot be pressed";
  RunFor(0.35f);
  EXPECT_TRUE(Active("CloseA"));
  EXPECT_TRUE(Active("CloseAIcon"));
  // The same press works now that the opening has ended. The button and the popup go at different
  // times: the button at once, the popup after its scale-out.
  button->Press();
  EXPECT_FALSE(Active("CloseA")) << "hidden as the close starts";
  RunFor(0.25f);
  EXPECT_EQ(ActivePopup(), "");
  EXPECT_FALSE(Active("PopupA"));
}
