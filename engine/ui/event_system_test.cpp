/*
 * Plays scripted pointer input to the event system and compares the exact order of the callbacks
 * it makes. Small listener components append a line per callback to one shared log, g_events, and
 * each test matches that log against a list. Events queued through PointerInput are delivered when
 * the test runs a frame, while pausing the world acts at once. The first three tests only ask
 * raycasts what lies under a point; the rest press, drag, hover, pause, disable and destroy.
 * Points are in screen pixels, but rects are in canvas units, two pixels to a unit.
 */
#include "engine/ui/event_system.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/event_interfaces.h"
#include "engine/ui/mask.h"
#include "engine/ui/ui_test_support.h"

using namespace engine;
using namespace engine::testing;

namespace {

// One log for all listeners, because the order of callbacks across different objects is part of
// what is checked. Entries read "object:event", followed by the arguments if there are any.
std::vector<std::string> g_events;

// A stream prints whole floats without decimals, so (50, 60) becomes "(50,60)". The expected
// strings rely on this, which is why the test points are whole numbers.
std::string Fmt(Vector2 v) {
  std::ostringstream s;
  s << "(" << v.x << "," << v.y << ")";
  return s.str();
}

// Hears every pointer callback and writes it down with its arguments.
class Listener : public Behaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
 public:
  void OnPointerDown(PointerEventData& e) override { Log("down", e, "press" + Fmt(e.PressPosition())); }
  void OnPointerUp(PointerEventData& e) override { Log("up", e, Fmt(e.Position())); }
  void OnPointerClick(PointerEventData& e) override { Log("click", e, Fmt(e.Position())); }
  void OnPointerEnter(PointerEventData& e) override { Log("enter", e, ""); }
  void OnPointerExit(PointerEventData& e) override { Log("exit", e, ""); }
  // Logs both points, to show that the press position stays where the pointer went down while the
  // position moves on.
  void OnBeginDrag(PointerEventData& e) override {
    Log("begin", e, Fmt(e.Position()) + " press" + Fmt(e.PressPosition()));
  }
  void OnDrag(PointerEventData& e) override { Log("drag", e, Fmt(e.Position()) + " delta" + Fmt(e.Delta())); }
  void OnEndDrag(PointerEventData& e) override { Log("end", e, Fmt(e.Position())); }

 private:
  // The separating space is added only when there are arguments, so enter and exit come out as
  // plain "pad:enter" and "pad:exit".
  void Log(const char* what, PointerEventData&, const std::string& args) {
    g_events.push_back(Name() + ":" + what + (args.empty() ? "" : " " + args));
  }
};

// Only hears presses (the way a touch catcher does).
class PressOnly : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
 public:
  // With no drag or click handler here, a drag begun on this object goes to the first drag handler
  // above it, and a release logs nothing but the up.
  void OnPointerDown(PointerEventData&) override { g_events.push_back(Name() + ":down"); }
  void OnPointerUp(PointerEventData&) override { g_events.push_back(Name() + ":up"); }
};

// Fails inside a callback, so that a test can see whether dispatch carries on to the other
// handlers.
class Thrower : public Behaviour, public IPointerDownHandler {
 public:
  void OnPointerDown(PointerEventData&) override { throw std::runtime_error("boom"); }
};

class EventSystemTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The log is a global that outlives each test, so entries left by the previous one have to go.
    g_events.clear();
  }
  // Runs one frame of a sixtieth of a second, in which the queued pointer events are handled in
  // order.
  void Frame() { world.Frame(1.0f / 60); }
  GameObject* Hit(Vector2 p) { return events->RaycastTop(p); }
};

// The last pair is the size: 100 units give 200 pixels. By the same scale the 20 unit child in the
// next test covers 0..40 pixels, so (10,10) hits it and (100,100) hits its parent.
const RectSpec kLeft{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}};  // pixels 0..200

TEST_F(EventSystemTest, RaycastHitsTheTopmostTargetBySortingThenHierarchy) {
  Image* a = AddImage("a", kLeft);
  Image* b = AddImage("b", kLeft);
  EXPECT_EQ(Hit({50, 50}), b->GetGameObject());
  // Both images fill the same rect, so only the sibling order decides; moving b to the front of
  // the list puts it below a.
  b->GetTransform()->SetAsFirstSibling();
  EXPECT_EQ(Hit({50, 50}), a->GetGameObject());

  // A child sits on its parent.
  Image* child = AddImage("child", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 20}}, b->GetTransform());
  b->GetTransform()->SetAsLastSibling();
  EXPECT_EQ(Hit({10, 10}), child->GetGameObject());
  EXPECT_EQ(Hit({100, 100}), b->GetGameObject());

  // A canvas with a higher order is over everything of a lower one,
  // whichever was made first.
  GameObject* under = world.CreateGameObject("under");
  // This canvas is made after the one holding a and b, so creation order alone would put it on
  // top; only the order of -5 keeps it beneath.
  under->AddComponent<Canvas>()->SetSortingOrder(-5);
  AddImage("beneath", kLeft, under->GetTransform());
  GameObject* over = world.CreateGameObject("over");
  over->AddComponent<Canvas>()->SetSortingOrder(3);
  Image* top = AddImage("top", kLeft, over->GetTransform());
  EXPECT_EQ(Hit({10, 10}), top->GetGameObject());

  // The full list checks every level at once: canvas order 3 first, then child before its parent
  // b, b before its earlier sibling a, and the canvas at -5 last.
  std::vector<RaycastResult> all;
  events->RaycastAll({10, 10}, all);
  std::vector<std::string> names;
  for (const auto& r : all) names.push_back(r.gameObject->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"top", "child", "b", "a", "beneath"}));
  EXPECT_TRUE(Hit({5000, 5000}) == nullptr);
}

TEST_F(EventSystemTest, RaycastSkipsWhatCannotBeHit) {
  Image* base = AddImage("base", kLeft);
  Image* nonTarget = AddImage("non-target", kLeft);
  // Each image that must be skipped is added after base with the same rect, so it would win the
  // raycast if it counted.
  nonTarget->SetRaycastTarget(false);
  EXPECT_EQ(Hit({50, 50}), base->GetGameObject());

  Image* off = AddImage("inactive", kLeft);
  off->GetGameObject()->SetActive(false);
  Image* disabled = AddImage("disabled", kLeft);
  disabled->SetEnabled(false);
  EXPECT_EQ(Hit({50, 50}), base->GetGameObject());

  // Invisible still catches: the full-screen touch surface is an image with
  // alpha 0.
  Image* catcher = AddImage("catcher", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, nullptr, Color(1, 1, 1, 0));
  EXPECT_EQ(Hit({50, 50}), catcher->GetGameObject());
  // Far outside the 200 pixel base, so this hit can only come from the stretched rect of the
  // catcher.
  EXPECT_EQ(Hit({2000, 4000}), catcher->GetGameObject());
}

TEST_F(EventSystemTest, PointsOutsideAMaskDoNotHitWhatIsBelowIt) {
  Image* frame = AddImage("frame", kLeft);  // 0..200 px
  frame->GetGameObject()->AddComponent<Mask>();
  // Reaches past the mask's right edge, to 400 px.
  Image* row = AddImage("row", {{0, 0}, {0, 0}, {0, 0}, {50, 0}, {150, 50}}, frame->GetTransform());
  row->SetMaskable(false);  // drawn unclipped, but the mask still guards touches
  // The row spans 50..200 units, which is 100..400 pixels. At x = 150 the point is inside both the
  // row and the mask; at x = 300 it is still inside the row but past the mask's edge at 200, so
  // nothing is hit.
  EXPECT_EQ(Hit({150, 50}), row->GetGameObject());
  EXPECT_TRUE(Hit({300, 50}) == nullptr);
}

TEST_F(EventSystemTest, PressAndReleaseInPlaceClicks) {
  Image* button = AddImage("button", kLeft);
  button->GetGameObject()->AddComponent<Listener>();
  PointerInput::Down(0, {50, 60});
  PointerInput::Up(0, {52, 61});
  // Queueing alone calls nobody: both events wait here until the frame takes them.
  EXPECT_EQ(PointerInput::Pending(), 2u);
  Frame();
  EXPECT_EQ(PointerInput::Pending(), 0u);
  // The release is about 2.2 pixels from the press, under the threshold of 10, so no drag begins.
  // The up comes before the click, and the exit last.
  EXPECT_EQ(g_events, (std::vector<std::string>{"button:enter", "button:down press(50,60)", "button:up (52,61)",
                                                "button:click (52,61)", "button:exit"}));
}

TEST_F(EventSystemTest, HandlersAreFoundOnTheParentsOfWhatWasHit) {
  Image* panel = AddImage("panel", kLeft);
  panel->GetGameObject()->AddComponent<Listener>();
  Image* icon = AddImage("icon", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 20}}, panel->GetTransform());
  PointerInput::Down(0, {10, 10});
  PointerInput::Up(0, {10, 10});
  Frame();
  // The icon is what the ray hits, but it has no handlers, so the press, the click and the enter
  // are all found on its parent.
  ASSERT_EQ(events->RaycastTop({10, 10}), icon->GetGameObject());
  EXPECT_EQ(g_events, (std::vector<std::string>{"panel:enter", "panel:down press(10,10)", "panel:up (10,10)",
                                                "panel:click (10,10)", "panel:exit"}));
}

TEST_F(EventSystemTest, ReleasingElsewhereDoesNotClick) {
  Image* a = AddImage("a", kLeft);
  a->GetGameObject()->AddComponent<Listener>();
  Image* b = AddImage("b", {{0, 0}, {0, 0}, {0, 0}, {500, 0}, {100, 100}});
  b->GetGameObject()->AddComponent<Listener>();
  // The listeners also take drags, and the 1000 pixel move would begin one at the default
  // threshold and mix its entries into the log.
  events->SetPixelDragThreshold(100000);  // a move, never a drag
  PointerInput::Down(0, {50, 50});
  PointerInput::Move(0, {1050, 50});
  PointerInput::Up(0, {1050, 50});
  Frame();
  // The up goes to a, which was pressed, although the pointer is over b by then. The click handler
  // under the release is b's, not the pressed one, so neither gets a click.
  EXPECT_EQ(g_events, (std::vector<std::string>{"a:enter", "a:down press(50,50)", "a:exit", "b:enter",
                                                "a:up (1050,50)", "b:exit"}));
}

TEST_F(EventSystemTest, DragStartsAtTheThresholdWithPressPositionAndDeltas) {
  Image* pad = AddImage("pad", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  pad->GetGameObject()->AddComponent<Listener>();
  PointerInput::Down(0, {100, 100});
  PointerInput::Move(0, {104, 103});  // 5 px: below the 10 px threshold
  Frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"pad:enter", "pad:down press(100,100)"}));
  g_events.clear();
  // Reaching the threshold is enough; it need not be passed. The first drag entry has delta
  // (6,-3), counted from the previous move at (104,103) and not from the press.
  PointerInput::Move(0, {110, 100});  // exactly 10 px from the press
  PointerInput::Move(0, {120, 90});
  PointerInput::Up(0, {125, 90});
  Frame();
  // The pad is both the pressed object and the drag handler, so the drag does not release the
  // press and the click still comes, between the up and the end of the drag. The up itself brings
  // no extra drag entry, though it is 5 pixels further on.
  EXPECT_EQ(g_events, (std::vector<std::string>{"pad:begin (110,100) press(100,100)",
                                                "pad:drag (110,100) delta(6,-3)", "pad:drag (120,90) delta(10,-10)",
                                                "pad:up (125,90)", "pad:click (125,90)", "pad:end (125,90)",
                                                "pad:exit"}));
}

TEST_F(EventSystemTest, DragThresholdIsSettable) {
  Image* pad = AddImage("pad", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  pad->GetGameObject()->AddComponent<Listener>();
  events->SetPixelDragThreshold(2);
  PointerInput::Down(0, {100, 100});
  // One pixel on each axis is 1.41 in a straight line, below 2, so the distance is measured along
  // the diagonal and nothing begins yet.
  PointerInput::Move(0, {101, 101});  // 1.41 px
  PointerInput::Move(0, {102, 100});  // 2 px
  Frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"pad:enter", "pad:down press(100,100)",
                                                "pad:begin (102,100) press(100,100)",
                                                "pad:drag (102,100) delta(1,-1)"}));
}

TEST_F(EventSystemTest, ADragOfTheParentReleasesThePressOfAChildAndCancelsItsClick) {
  Image* list = AddImage("list", kLeft);
  list->GetGameObject()->AddComponent<Listener>();  // drags
  Image* item = AddImage("item", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 50}}, list->GetTransform());
  item->GetGameObject()->AddComponent<PressOnly>();
  PointerInput::Down(0, {20, 20});
  // Twenty pixels, past the default threshold. The item cannot drag, so the list above it takes
  // the drag.
  PointerInput::Move(0, {20, 40});
  PointerInput::Up(0, {20, 40});
  Frame();
  // The item's up falls between the list's begin and its first drag. The list has a click handler
  // under the release point but logs no click, since the press was never its own.
  EXPECT_EQ(g_events, (std::vector<std::string>{"list:enter", "item:down", "list:begin (20,40) press(20,20)",
                                                "item:up", "list:drag (20,40) delta(0,20)", "list:end (20,40)",
                                                "list:exit"}));
}

TEST_F(EventSystemTest, EnterAndExitFollowThePointerBelowTheCommonParent) {
  Image* panel = AddImage("panel", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 100}});
  panel->GetGameObject()->AddComponent<Listener>();
  Image* left = AddImage("left", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}}, panel->GetTransform());
  left->GetGameObject()->AddComponent<Listener>();
  Image* right = AddImage("right", {{0, 0}, {0, 0}, {0, 0}, {200, 0}, {100, 100}}, panel->GetTransform());
  right->GetGameObject()->AddComponent<Listener>();
  // Hovering (no press), as the mouse does.
  PointerInput::Move(0, {50, 50});
  // Still inside left, so this move adds no entry.
  PointerInput::Move(0, {60, 50});
  PointerInput::Move(0, {450, 50});
  // The gap between left, which ends at 200 pixels, and right, which starts at 400: only right is
  // exited, as the panel is still under the pointer.
  PointerInput::Move(0, {300, 50});
  PointerInput::Move(0, {2000, 2000});
  Frame();
  // Enters run from the child up to the parent. Going from left to right leaves the panel alone,
  // because it is a parent of both.
  EXPECT_EQ(g_events, (std::vector<std::string>{"left:enter", "panel:enter", "left:exit", "right:enter",
                                                "right:exit", "panel:exit"}));
  EXPECT_FALSE(events->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, WithMultiTouchOffOnlyTheFirstFingerCounts) {
  Image* pad = AddImage("pad", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  pad->GetGameObject()->AddComponent<PressOnly>();
  Input::SetMultiTouchEnabled(false);
  PointerInput::Down(1, {10, 10});
  // Ignored, as pointer 1 holds the screen; its up on the next line must be ignored too and must
  // not free the screen.
  PointerInput::Down(2, {20, 20});
  PointerInput::Up(2, {20, 20});
  PointerInput::Up(1, {10, 10});
  PointerInput::Down(2, {20, 20});  // the screen is free again
  PointerInput::Up(2, {20, 20});
  Frame();
  // Alternating downs and ups show that the second finger's first press was dropped; had it
  // counted, two downs would stand together as in the second half.
  EXPECT_EQ(g_events, (std::vector<std::string>{"pad:down", "pad:up", "pad:down", "pad:up"}));

  g_events.clear();
  Input::SetMultiTouchEnabled(true);
  PointerInput::Down(1, {10, 10});
  PointerInput::Down(2, {20, 20});
  PointerInput::Up(2, {20, 20});
  PointerInput::Up(1, {10, 10});
  Frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"pad:down", "pad:down", "pad:up", "pad:up"}));
}

TEST_F(EventSystemTest, ASecondDownWithoutAnUpEndsTheFirstPress) {
  Image* pad = AddImage("pad", kLeft);
  pad->GetGameObject()->AddComponent<PressOnly>();
  Input::SetMultiTouchEnabled(false);
  PointerInput::Down(0, {10, 10});
  PointerInput::Down(0, {20, 20});  // the up in between never came
  PointerInput::Up(0, {20, 20});
  // Would be ignored if the repeated down had left pointer 0 as owner of the screen, so the final
  // down in the log proves that it was let go.
  PointerInput::Down(1, {30, 30});  // and the screen is free afterwards
  Frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"pad:down", "pad:up", "pad:down", "pad:up", "pad:down"}));
}

TEST_F(EventSystemTest, PausingEndsPressesAndDragsWithoutClicking) {
  Image* pad = AddImage("pad", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  pad->GetGameObject()->AddComponent<Listener>();
  PointerInput::Down(0, {100, 100});
  PointerInput::Move(0, {100, 150});
  // Gets the drag going before the pause; its entries are cleared, so only what the pause causes
  // is compared.
  Frame();
  g_events.clear();
  world.SetPaused(true);
  // No frame runs in between: the callbacks come from within SetPaused, with the last known
  // position.
  EXPECT_EQ(g_events, (std::vector<std::string>{"pad:up (100,150)", "pad:end (100,150)", "pad:exit"}));
  world.SetPaused(false);
  g_events.clear();
  PointerInput::Up(0, {100, 150});  // the late release finds nothing to end
  Frame();
  EXPECT_TRUE(g_events.empty());
}

TEST_F(EventSystemTest, InputWithoutAnEventSystemIsDropped) {
  Image* pad = AddImage("pad", kLeft);
  pad->GetGameObject()->AddComponent<PressOnly>();
  events->SetEnabled(false);
  PointerInput::Down(0, {10, 10});
  Frame();
  // The frame empties the queue even with nobody to handle it. A press kept back would fire, out
  // of date, once the event system is enabled again.
  EXPECT_EQ(PointerInput::Pending(), 0u);
  events->SetEnabled(true);
  Frame();
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(EventSystem::Current(), events);
}

TEST_F(EventSystemTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
  Image* pad = AddImage("pad", kLeft);
  // Added before PressOnly on the same object, so the exception is thrown before the second
  // handler has had its turn.
  pad->GetGameObject()->AddComponent<Thrower>();
  pad->GetGameObject()->AddComponent<PressOnly>();
  LogCapture log;
  PointerInput::Down(0, {10, 10});
  PointerInput::Up(0, {10, 10});
  Frame();
  EXPECT_TRUE(log.Contains(LogType::Exception, "boom"));
  // The up shows that the press was still recorded after the exception.
  EXPECT_EQ(g_events, (std::vector<std::string>{"pad:down", "pad:up"}));
}

TEST_F(EventSystemTest, AnObjectDeactivatedMidPressGetsNoMoreEvents) {
  Image* pad = AddImage("pad", kLeft);
  pad->GetGameObject()->AddComponent<Listener>();
  PointerInput::Down(0, {10, 10});
  Frame();
  // The press is still open here. A 90 pixel move and an up follow, which on an active object
  // would log a drag, an up and an exit.
  pad->GetGameObject()->SetActive(false);
  g_events.clear();
  PointerInput::Move(0, {100, 10});
  PointerInput::Up(0, {100, 10});
  Frame();
  EXPECT_TRUE(g_events.empty());
  // Destroyed objects are no trouble either.
  pad->GetGameObject()->SetActive(true);
  PointerInput::Down(0, {10, 10});
  Frame();
  // Destroyed with the press still open, so the pointer's state outlives the object it refers to;
  // the next move and up must cope with that.
  Object::Destroy(pad->GetGameObject());
  Frame();
  g_events.clear();
  PointerInput::Move(0, {100, 10});
  PointerInput::Up(0, {100, 10});
  Frame();
  EXPECT_TRUE(g_events.empty());
}

}  // namespace
