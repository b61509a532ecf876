/*
 * The tests call the pointer callbacks by hand, and each static event they listen to appends its
 * name to one log, so the order of events is checked as well as their number. Frames matter: a
 * DragBegin that comes from the waiting coroutine reaches the log only when the world runs. SetUp
 * fixes the screen at 400 dpi, which the pixel distances in the tests rely on. The replay test
 * adds an EventSystem, because Toggle asks it for the pointer's present state.
 */
#include "game/input/input_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/test_context.h"

using namespace game;
using engine::PointerEventData;
using engine::Vector2;
using engine::Vector3;

namespace {

class InputControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetConsoleOutput(false);
    vtx::testing::ResetFramework();
    engine::Screen::SetDpi(400);
    input = world.CreateGameObject("Input")->AddComponent<InputController>();
    // The events are static and outlive the fixture that these listeners capture, so a listener
    // left in place after its test would write to a dead log.
    InputController::Pressed.Add([this](bool p) { log.push_back(p ? "Pressed(true)" : "Pressed(false)"); });
    InputController::PointerDown.Add([this](Vector2) { log.push_back("PointerDown"); });
    InputController::PointerUp.Add([this] { log.push_back("PointerUp"); });
    InputController::DragBegin.Add([this](Vector3) { log.push_back("DragBegin"); });
    InputController::Dragging.Add([this](Vector2, Vector2) { log.push_back("Dragging"); });
    InputController::DragInProgress.Add([this](Vector3 w, Vector3) {
      log.push_back("DragInProgress");
      lastWorld = w;
    });
    InputController::DragEnd.Add([this](PointerEventData&) { log.push_back("DragEnd"); });
    // This frame is for Start, which measures the half screen that ScreenSpace directions count
    // from.
    world.Frame(0.01f);
  }
  void TearDown() override {
    vtx::testing::ResetFramework();
    engine::Debug::SetConsoleOutput(true);
  }
  // The two positions are all that the threshold and the direction need, so the event has no event
  // system.
  PointerEventData At(Vector2 press, Vector2 position) {
    PointerEventData e(nullptr);
    e.SetPressPosition(press);
    e.SetPosition(position);
    return e;
  }

  engine::World world;
  InputController* input = nullptr;
  std::vector<std::string> log;
  Vector3 lastWorld;
};

// Turning a vector by a quaternion may leave rounding errors, hence a tolerance instead of
// equality.
void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

}  // namespace

TEST_F(InputControllerTest, ATapRaisesPressAndReleaseOnly) {
  auto e = At({100, 100}, {100, 100});
  input->OnPointerDown(e);
  EXPECT_TRUE(input->IsPressed());
  input->OnPointerUp(e);
  EXPECT_EQ(log, (std::vector<std::string>{"PointerDown", "Pressed(true)", "PointerUp", "Pressed(false)"}));
  input->Toggle(false);
  log.clear();
  input->OnPointerDown(e);
  input->OnPointerUp(e);
  EXPECT_EQ(log, (std::vector<std::string>{"Pressed(true)", "Pressed(false)"})) << "while off only Pressed";
}

TEST_F(InputControllerTest, TheDragStartsPastTheThresholdInInches) {
  // 400 dpi x 0.005 in = 2 px.
  auto down = At({100, 100}, {100, 100});
  input->OnPointerDown(down);
  auto step1 = At({100, 100}, {102, 100});
  input->OnBeginDrag(step1);
  input->OnDrag(step1);
  world.RunFrames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"PointerDown", "Pressed(true)"})) << "2 px is not past 2 px";
  auto step2 = At({100, 100}, {102.5f, 100});
  // 2.5 px opens the gate. Dragging and DragInProgress go out within this call, while DragBegin
  // waits for the coroutine's next look at the flag, which is why it comes third in the list
  // below.
  input->OnDrag(step2);
  world.RunFrames(3);
  auto step3 = At({100, 100}, {104, 100});
  input->OnDrag(step3);
  EXPECT_EQ(log, (std::vector<std::string>{"PointerDown", "Pressed(true)", "Dragging", "DragInProgress", "DragBegin",
                                           "Dragging", "DragInProgress"}));
  input->OnEndDrag(step3);
  EXPECT_EQ(log.back(), "DragEnd");
  EXPECT_TRUE(input->Idle());
}

// No OnDrag is sent, so the threshold flag stays unset and nothing but the release can end the
// wait.
TEST_F(InputControllerTest, ReleasingBeforeTheThresholdStopsTheWait) {
  auto down = At({100, 100}, {100, 100});
  input->OnPointerDown(down);
  input->OnBeginDrag(down);
  EXPECT_TRUE(vtx::CoroutineController::IsCoroutineRunning(InputController::WaitJoystickCoroutineKey));
  input->OnPointerUp(down);
  EXPECT_FALSE(vtx::CoroutineController::IsCoroutineRunning(InputController::WaitJoystickCoroutineKey));
  world.RunFrames(3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "DragBegin"), 0);
}

TEST_F(InputControllerTest, DragDirectionTurnsWithTheCameraYaw) {
  auto* cam = world.CreateGameObject("Main Camera")->AddComponent<engine::Camera>();
  cam->GetGameObject()->SetTag("MainCamera");
  const std::pair<float, Vector3> cases[] = {{90.0f, {0, 0, -1}}, {0.0f, {1, 0, 0}}};
  // The 1 px step below is under the 2 px threshold, which ScreenSpace does not wait for, so one
  // OnDrag with no begin is enough.
  input->Type = InputType::ScreenSpace;  // raw direction: from the screen's centre
  Vector2 half{engine::Screen::Width() * 0.5f, engine::Screen::Height() * 0.5f};
  for (auto [yaw, expected] : cases) {
    cam->GetTransform()->SetEulerAngles({0, yaw, 0});
    auto e = At(half, half + Vector2{1, 0});
    input->OnDrag(e);
    ExpectNear(lastWorld, expected);
  }
}

TEST_F(InputControllerTest, SwitchingOnWhilePressedAnnouncesTheDragFirst) {
  input->Toggle(false);
  auto down = At({100, 100}, {100, 100});
  input->OnPointerDown(down);
  // No drag has begun, so _lastBeginEvent is empty and there is nothing to replay. Toggle just
  // leaves the cached event that makes the next OnDrag raise DragBegin first.
  input->Toggle(true);
  log.clear();
  auto step = At({100, 100}, {110, 100});
  input->OnDrag(step);
  EXPECT_EQ(log, (std::vector<std::string>{"DragBegin", "Dragging", "DragInProgress"}));
}

TEST_F(InputControllerTest, SwitchingOnWhilePressedReplaysTheDragFromWhereTheFingerIsNow) {
  auto* system = world.CreateGameObject("EventSystem")->AddComponent<engine::EventSystem>();
  world.Frame(0.01f);
  system->PointerDown(0, {100, 100});
  system->PointerMove(0, {110, 100});
  // A copy, so it stays at (110, 100) when the system's pointer moves on.
  PointerEventData begin = *system->PointerData(0);
  input->OnPointerDown(begin);
  input->OnBeginDrag(begin);
  input->OnDrag(begin);
  world.RunFrames(2);
  // The replay depends on this: _lastBeginEvent is stored when DragBegin is raised with input on.
  ASSERT_EQ(std::count(log.begin(), log.end(), "DragBegin"), 1) << "the drag began while input was on";

  input->Toggle(false);
  system->PointerMove(0, {160, 130});  // the finger moves on while input is off
  std::vector<Vector2> positions;
  InputController::Dragging.Add([&](Vector2 position, Vector2) { positions.push_back(position); });
  // Toggle clears the threshold flag, so the replay has to pass it anew: from (100, 100) to (160,
  // 130) is about 67 px.
  input->Toggle(true);
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_FLOAT_EQ(positions[0].x, 160);
  EXPECT_FLOAT_EQ(positions[0].y, 130);
}
