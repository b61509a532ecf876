// The hints headless, driven through the event system and the input
// controller as the player's touches are, on the manual clock.
#include "game/tutorial/tutorial_controller.h"

#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/core/cursor.h"
#include "engine/core/keyboard.h"
#include "engine/ui/ui_components.h"
#include "framework/runtime/test_context.h"
#include "game/tutorial/fake_cursor.h"
#include "game/tutorial/tutorial_components.h"
#include "game/tutorial/tutorial_test_support.h"

namespace game {
namespace {

using engine::Vector3;

// Adds a completion counter to the shared hint scene. The count runs on across Play calls within a
// test, so a test that plays several hints checks the sum.
class TutorialControllerTest : public testing::TutorialTest {
 protected:
  // Plays `type` and counts its completions.
  void Play(TutorialType type, const std::string& text = "", float speed = 1) {
    controller->Play(type, [this] { ++completed; }, text, speed);
  }
  int completed = 0;
};

TEST_F(TutorialControllerTest, TheTapHintShowsAtTheLevelStartAndGoesAtTheFirstPress) {
  Play(TutorialType::Tap, "Tap To Start");
  EXPECT_TRUE(tap->GetGameObject()->ActiveSelf());
  EXPECT_EQ(tap->Text->GetText(), "Tap To Start");
  EXPECT_EQ(controller->ActiveTutorial(), tap);
  world.RunFor(0.3f);
  // At 0.3 s the hand is midway through its 0.6 s shrink from 1 to 0.8. The bound 0.95 is only a
  // quarter of that way, so the check does not hang on the exact curve.
  EXPECT_LT(tap->HandImage->LocalScale().x, 0.95f) << "the hand pulses";

  // Press runs one frame itself. The click is taken and the scale restored in that frame; the view
  // hides and the callback runs in the one after.
  Press();
  EXPECT_TRUE(tap->IsClicked);
  EXPECT_FLOAT_EQ(tap->HandImage->LocalScale().x, 1) << "the hand is back at rest";
  world.Frame(1.0f / 60);
  EXPECT_FALSE(tap->GetGameObject()->ActiveSelf()) << "hidden on the next frame";
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(controller->ActiveTutorial(), nullptr);
  // A full pulse lasts 1.2 s, so after one more second a pulse still running would be caught away
  // from scale 1.
  world.RunFor(1);
  EXPECT_FLOAT_EQ(tap->HandImage->LocalScale().x, 1) << "no pulse left running";

  // The pointer has to come up first, or the second Press would not be a new touch.
  Release();
  Press();
  world.RunFrames(3);
  EXPECT_EQ(completed, 1) << "a later press finishes nothing";
}

TEST_F(TutorialControllerTest, OneHintAtATime) {
  engine::LogCapture log;
  Play(TutorialType::Tap);
  // Refused while Tap is active, and its callback is dropped: had it been kept, the count below
  // would reach 2.
  Play(TutorialType::Hold);
  EXPECT_TRUE(log.Contains("There is a tutorial which is currently running!"));
  EXPECT_FALSE(hold->GetGameObject()->ActiveSelf());
  Press();
  world.RunFrames(2);
  EXPECT_EQ(completed, 1) << "the refused hint never completes";

  Play(TutorialType::Hold);
  EXPECT_TRUE(hold->GetGameObject()->ActiveSelf()) << "free again once the first has ended";
}

TEST_F(TutorialControllerTest, AKindWithoutAViewIsRefused) {
  engine::LogCapture log;
  // The fixture gives the controller views for Tap, Hold and Drag only, so looking up Swipe finds
  // nothing and no hint becomes active.
  Play(TutorialType::Swipe);
  EXPECT_TRUE(log.Contains("There is not a tutorial with type: Swipe"));
  EXPECT_EQ(controller->ActiveTutorial(), nullptr);
  world.RunFrames(3);
  EXPECT_EQ(completed, 0);
}

TEST_F(TutorialControllerTest, StoppingEndsTheHintWithinAFrameAndWithoutOneOnlyWarns) {
  Play(TutorialType::Hold);
  // After 1 s the hand is down at 0.9 and the marker has begun to swell, so both scales are off 1
  // and the stop has something to restore.
  world.RunFor(1);
  controller->StopActiveTutorial();
  world.Frame(1.0f / 60);
  EXPECT_FALSE(hold->GetGameObject()->ActiveSelf());
  // A stopped hint still reports completion, just as a pressed one does.
  EXPECT_EQ(completed, 1);
  EXPECT_FLOAT_EQ(hold->HandImage->LocalScale().x, 1);
  EXPECT_FLOAT_EQ(hold->holdPoint->LocalScale().x, 1);

  engine::LogCapture log;
  controller->StopActiveTutorial();
  EXPECT_TRUE(log.Contains("There is not an active tutorial!"));
  world.RunFrames(2);
  EXPECT_EQ(completed, 1);
}

// Each half of the pulse lasts 0.6 s divided by the speed: 0.6 s at speed 1, 0.3 s at speed 2.
TEST_F(TutorialControllerTest, TheTapPulseTakesSixTenthsOfASecondOverTheSpeed) {
  struct Case {
    float speed, halfPeriod;
  };
  for (Case c : {Case{1, 0.6f}, Case{2, 0.3f}}) {
    SCOPED_TRACE(c.speed);
    Play(TutorialType::Tap, "", c.speed);
    // Thirty equal steps at either speed (0.02 s or 0.01 s each) bring the clock to the turning
    // point, where the scale is read.
    world.RunFor(c.halfPeriod, c.halfPeriod / 30);
    EXPECT_NEAR(tap->HandImage->LocalScale().x, 0.8f, 0.01f) << "shrunk to 0.8";
    world.RunFor(c.halfPeriod, c.halfPeriod / 30);
    EXPECT_NEAR(tap->HandImage->LocalScale().x, 1.0f, 0.01f) << "and back";
    // The hint must end before the next case, since Play refuses a second hint while one is
    // active.
    controller->StopActiveTutorial();
    world.Frame(1.0f / 60);
  }
}

// One round at speed 1 lasts 2.9 s: the hand shrinks to 0.9 in 0.9 s, the marker grows to 1.5 in
// the next 0.9 s, and 1.1 s later both are back at 1.
TEST_F(TutorialControllerTest, TheHoldHintPressesSwellsAndRestsThenRepeats) {
  Play(TutorialType::Hold, "Hold", 1);
  world.RunFor(0.9f, 0.9f / 30);
  EXPECT_NEAR(hold->HandImage->LocalScale().x, 0.9f, 0.01f);
  EXPECT_NEAR(hold->holdPoint->LocalScale().x, 1.0f, 0.01f) << "the marker waits for the hand";
  world.RunFor(0.9f, 0.9f / 30);
  EXPECT_NEAR(hold->holdPoint->LocalScale().x, 1.5f, 0.01f);
  world.RunFor(0.5f + 0.6f, 0.1f / 30);
  EXPECT_NEAR(hold->HandImage->LocalScale().x, 1.0f, 0.01f);
  EXPECT_NEAR(hold->holdPoint->LocalScale().x, 1.0f, 0.01f);
  // Half of the hand's 0.9 s press into the second round.
  world.RunFor(0.45f, 0.45f / 30);
  EXPECT_LT(hold->HandImage->LocalScale().x, 0.99f) << "the next round";
  Press();
  world.Frame(1.0f / 60);
  EXPECT_EQ(completed, 1);
}

TEST_F(TutorialControllerTest, TheDragHintFollowsItsPathAndEndsAtTheFirstDragNotATap) {
  Play(TutorialType::Drag, "", 5);
  // Read before any frame has run, so Play itself must put the hand on the first path point.
  Vector3 start = drag->HandImage->Position();
  EXPECT_NEAR(start.x, PathPoint(0).x, 0.5f);
  EXPECT_NEAR(start.y, PathPoint(0).y, 0.5f);
  // The points (600, 1400), (1125, 1600) and (1650, 1400) make two legs of equal length, so half
  // the way is exactly the middle point. One trip takes 1 s; if speed 5 counted, the hand would be
  // elsewhere by now.
  world.RunFor(0.5f, 0.5f / 30);
  Vector3 half = drag->HandImage->Position();
  EXPECT_NEAR(half.x, PathPoint(1).x, 1) << "the speed argument does not change it: halfway after 0.5 s";
  EXPECT_NEAR(half.y, PathPoint(1).y, 1);

  // Down and up at the same spot, so the pointer never travels and no drag begins.
  Press();
  Release();
  world.RunFrames(2);
  EXPECT_EQ(completed, 0) << "a tap is not a drag";
  engine::PointerInput::Down(0, {600, 1800});
  world.Frame(1.0f / 60);
  // Past the input controller's start distance, a finger's width or so.
  for (float x = 700; x <= 1500; x += 100) {
    // Nine moves of 100 pixels with a frame after each, so the input controller sees a finger
    // sliding rather than one jump.
    engine::PointerInput::Move(0, {x, 1800});
    world.Frame(1.0f / 60);
  }
  world.Frame(1.0f / 60);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(drag->GetGameObject()->ActiveSelf());
}

// Time maps to distance along the whole path, not to legs. The legs are 10 and 30 long, 40
// together: t = 0.25 is 10 along, the corner; t = 0.5 is 20 along, 10 into the second leg. A t
// above 1 stays at the end.
TEST(DragTutorialPathTest, PointsAlongThePathKeepAnEvenPace) {
  std::vector<Vector3> path{{0, 0, 0}, {10, 0, 0}, {10, 0, 30}};
  struct Case {
    float t;
    Vector3 at;
  };
  for (Case c : {Case{0, {0, 0, 0}}, Case{0.25f, {10, 0, 0}}, Case{0.5f, {10, 0, 10}}, Case{1, {10, 0, 30}},
                 Case{2, {10, 0, 30}}}) {
    Vector3 p = DragTutorial::PointAlong(path, c.t);
    EXPECT_NEAR(p.x, c.at.x, 1e-4) << c.t;
    EXPECT_NEAR(p.z, c.at.z, 1e-4) << c.t;
  }
  // One point has no length to divide by, and an empty path gives the zero vector.
  EXPECT_NEAR(DragTutorial::PointAlong({{4, 5, 6}}, 0.5f).y, 5, 1e-6) << "a single point";
  EXPECT_NEAR(DragTutorial::PointAlong({}, 0.5f).x, 0, 1e-6);
}

class FakeCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cursor's state is global and outlives the test's world, so it is reset both before and
    // after.
    engine::Cursor::Reset();
    for (int i = 0; i < 3; ++i) pictures.push_back(world.CreateGameObject("Cursor" + std::to_string(i)));
    cursor = world.CreateGameObject("FakeCursor")->AddComponent<FakeCursor>();
    cursor->SetCursors({pictures.begin(), pictures.end()});
    cursor->SetEnabled(true);
  }
  void TearDown() override { engine::Cursor::Reset(); }
  // Gives the index of the one active picture, -1 when none is active and -2 when several are, so
  // a picture left on by mistake fails the comparison.
  int Shown() const {
    int shown = -1;
    for (int i = 0; i < 3; ++i)
      if (pictures[static_cast<std::size_t>(i)]->ActiveSelf()) shown = shown == -1 ? i : -2;
    return shown;
  }
  // Declared before the scope, which refers to it: members are destroyed in reverse order, so the
  // scope ends while the world still exists.
  engine::World world{engine::World::ClockMode::Manual};
  engine::World::CurrentScope scope{world};
  std::vector<engine::GameObject*> pictures;
  FakeCursor* cursor = nullptr;
};

TEST_F(FakeCursorTest, KeysStepThroughThePicturesAndSpaceSwitchesToTheSystemPointer) {
  EXPECT_EQ(Shown(), 0);
  EXPECT_FALSE(engine::Cursor::Visible());
  // No frame runs between a key press and its check, so the picture must change within the press
  // itself.
  engine::Keyboard::Press(engine::KeyCode::K);
  EXPECT_EQ(Shown(), 2) << "from the first back to the last";
  engine::Keyboard::Press(engine::KeyCode::L);
  EXPECT_EQ(Shown(), 0) << "from the last on to the first";
  engine::Keyboard::Press(engine::KeyCode::L);
  EXPECT_EQ(Shown(), 1);

  // Space keeps the chosen index while the pictures are hidden, so the second press brings back
  // picture 1 and not picture 0.
  engine::Keyboard::Press(engine::KeyCode::Space);
  EXPECT_EQ(Shown(), -1) << "no picture";
  EXPECT_TRUE(engine::Cursor::Visible());
  engine::Keyboard::Press(engine::KeyCode::Space);
  EXPECT_EQ(Shown(), 1) << "the same picture again";
  EXPECT_FALSE(engine::Cursor::Visible());

  engine::Cursor::SetPosition({300, 200});
  world.Frame(1.0f / 60);
  EXPECT_FLOAT_EQ(pictures[1]->GetTransform()->Position().x, 300) << "follows the pointer";
  EXPECT_FLOAT_EQ(pictures[1]->GetTransform()->Position().y, 200);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The hint views as scene data names them: the table of kinds to views, the
// hands, texts, hold marker, drag path and the fake cursor's pictures.
TEST(TutorialSceneDataTest, TheTableAndTheViewsReadFromData) {
  // The type names in the tree can only be resolved once their components are registered.
  engine::RegisterUiComponents();
  RegisterTutorialComponents();
  engine::Debug::SetConsoleOutput(false);
  engine::World world(engine::World::ClockMode::Manual);
  engine::World::SetCurrent(&world);
  vtx::testing::ResetFramework();
  // Builds the part the three views share; holdPoint and _pathTransforms are added to the
  // component afterwards.
  auto view = [](const char* name, const char* type) {
    return engine::Json{{"name", name},
                        {"id", name},
                        {"active", false},
                        {"components", engine::Json::array({{{"type", type}, {"HandImage", "#hand"}}})}};
  };
  engine::Json hold = view("hold", "HoldTutorial");
  hold["components"][0]["holdPoint"] = "#hand";
  engine::Json drag = view("drag", "DragTutorial");
  drag["components"][0]["_pathTransforms"] = engine::Json::array({"#hand", "#hand"});
  // Keys and values pair up by position, and "#tap" names the object whose id is "tap". The root's
  // components refer to children listed further down, so references must resolve across the whole
  // tree.
  engine::Json tree{
      {"name", "Tutorials"},
      {"components",
       engine::Json::array({{{"type", "TutorialController"},
                             {"_tutorialDictionary",
                              {{"m_keys", {"Tap", "Hold", "Drag"}}, {"m_values", {"#tap", "#hold", "#drag"}}}}},
                            {{"type", "FakeCursor"}, {"_cursors", {"#hand"}}, {"currentCursor", 0}}})},
      {"children", engine::Json::array({{{"name", "Hand"}, {"id", "hand"}, {"components", {{{"type", "RectTransform"}}}}},
                                        view("tap", "TapTutorial"), hold, drag})}};
  engine::LogCapture log;
  engine::GameObject* root = engine::Resources::InstantiateJson(tree, "tutorials.json", nullptr, &world);
  ASSERT_NE(root, nullptr);
  // The message is streamed only when the check fails, and then there is an entry for front() to
  // return.
  EXPECT_TRUE(log.OfType(engine::LogType::Error).empty()) << log.Entries().front().message;
  auto* controller = root->GetComponent<TutorialController>();
  for (TutorialType kind : {TutorialType::Tap, TutorialType::Hold, TutorialType::Drag}) {
    controller->Play(kind, nullptr, "Go", 1);
    TutorialBase* shown = controller->ActiveTutorial();
    ASSERT_NE(shown, nullptr) << static_cast<int>(kind);
    EXPECT_TRUE(shown->GetGameObject()->ActiveSelf());
    EXPECT_NE(shown->HandImage, nullptr);
    controller->StopActiveTutorial();
    // Lets the stopped hint finish, so the next kind is not refused.
    world.RunFrames(2, 1.0f / 60);
    EXPECT_EQ(controller->ActiveTutorial(), nullptr);
  }
  controller->Play(TutorialType::Swipe, nullptr, "", 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "There is not a tutorial with type"));

  // Unpaired lists are one clear error, and the table stays as it was.
  log.Clear();
  // One key now faces three values.
  tree["components"][0]["_tutorialDictionary"]["m_keys"] = {"Tap"};
  tree["components"].erase(1);
  engine::GameObject* broken = engine::Resources::InstantiateJson(tree, "tutorials.json", nullptr, &world);
  ASSERT_NE(broken, nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "differ in length"));
  // Tap is refused although its key and a value are both present: unpaired lists are rejected
  // whole, not cut to the shorter one.
  broken->GetComponent<TutorialController>()->Play(TutorialType::Tap, nullptr, "", 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "There is not a tutorial with type: Tap"));
  // The world is a local, so it stops being the current one before it is destroyed.
  engine::World::SetCurrent(nullptr);
  vtx::testing::ResetFramework();
  engine::Debug::SetConsoleOutput(true);
}

}  // namespace
}  // namespace game
