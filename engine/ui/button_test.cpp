/*
 * Drives Button with simulated pointer input through the event system and checks click counts,
 * drawn colours and call order. The fixture puts one image with a button on a canvas; the back
 * button test needs no canvas or pointer and builds its own world. Wired calls are made in code
 * with AddPersistentCall, in place of scene data.
 */
#include "engine/ui/button.h"

#include <gtest/gtest.h>

#include "engine/assets/type_info.h"
#include "engine/ui/back_button.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_test_support.h"

using namespace engine;
using namespace engine::testing;

namespace {

class ButtonTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The tests rely on (20, 20) and (30, 30) landing on this image and (500, 500) missing it.
    image = AddImage("button", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 50}}, nullptr, Color(0, 0.5f, 1, 1));
    button = image->GetGameObject()->AddComponent<Button>();
    button->OnClick().AddListener([this] { ++clicks; });
  }
  // Down and up both come before the single frame, so a press and release that short must still
  // click.
  void Tap(Vector2 p) {
    PointerInput::Down(0, p);
    PointerInput::Up(0, p);
    world.Frame(1.0f / 60);
  }
  // Reads the first quad after a fresh frame, because the tint shows only in what is drawn, not in
  // GetColor(). With nothing drawn it returns clear.
  Color DrawnColour() {
    world.Frame(1.0f / 60);
    const auto& quads = world.Get<UiDrawList>().Quads();
    return quads.empty() ? Color::Clear() : quads.front().color;
  }
  Image* image = nullptr;
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(ButtonTest, ClickRunsTheListenersOnlyWhileInteractableAndActive) {
  Tap({20, 20});
  EXPECT_EQ(clicks, 1);
  Tap({500, 500});  // outside
  EXPECT_EQ(clicks, 1);
  button->SetInteractable(false);
  Tap({20, 20});
  EXPECT_EQ(clicks, 1);
  button->SetInteractable(true);
  // ExecuteEvents skips a disabled behaviour, so this tap never gets as far as the button's
  // Press().
  button->SetEnabled(false);
  Tap({20, 20});
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(true);
  Tap({20, 20});
  EXPECT_EQ(clicks, 2);
  int second = 0;
  EventToken token = button->OnClick().AddListener([&] { ++second; });
  Tap({20, 20});
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(second, 1);
  button->OnClick().RemoveListener(token);
  Tap({20, 20});
  EXPECT_EQ(second, 1);
}

TEST_F(ButtonTest, TargetGraphicIsTintedByState) {
  const Color own = image->GetColor();
  EXPECT_EQ(DrawnColour(), own);
  PointerInput::Down(0, {20, 20});
  EXPECT_EQ(DrawnColour(), own * button->PressedColor());
  EXPECT_EQ(button->CurrentState(), Button::State::Pressed);
  // Held, but slid off: no longer pressed-looking.
  events->SetPixelDragThreshold(100000);
  PointerInput::Move(0, {500, 500});
  EXPECT_EQ(DrawnColour(), own);
  // The release hits empty space, which leads to no click handler matching the pressed object, so
  // no click follows.
  PointerInput::Up(0, {500, 500});
  EXPECT_EQ(DrawnColour(), own);
  EXPECT_EQ(clicks, 0);

  // The release erased the pointer's record, so this move starts a new one that is not pressed.
  PointerInput::Move(0, {30, 30});  // hovering
  EXPECT_EQ(DrawnColour(), own * button->HighlightedColor());
  // The pointer is still over the button, so this also shows Disabled taking precedence over
  // Highlighted.
  button->SetInteractable(false);
  EXPECT_EQ(DrawnColour(), own * button->DisabledColor());
  // The graphic's own colour stays the designer's.
  EXPECT_EQ(image->GetColor(), own);
}

TEST_F(ButtonTest, DataWiredCallsRunBeforeCodeListeners) {
  RegisterUiComponents();
  // This object is given no graphic, so raycasts cannot hit it and only the wired call can click
  // it.
  GameObject* other = world.CreateGameObject("other", canvasObject->GetTransform());
  auto* target = other->AddComponent<Button>();
  int targetClicks = 0;
  target->OnClick().AddListener([&] { ++targetClicks; });
  std::vector<std::string> order;
  button->OnClick().RemoveAllListeners();
  // Added before the persistent call is wired, so the expected order cannot come from the order of
  // registration.
  button->OnClick().AddListener([&] { order.push_back("code"); });
  target->OnClick().AddListener([&] { order.push_back("data"); });
  std::string error;
  // Clicking this button presses the other one, as a scene would wire it.
  ASSERT_TRUE(button->OnClick().AddPersistentCall(target, "Press", &error)) << error;
  Tap({20, 20});
  EXPECT_EQ(targetClicks, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"data", "code"}));
}

}  // namespace

// The device's back button reaches only the enabled BackButton components,
// through the calls scene data wired.
TEST(BackButtonTest, PressCallsTheWiredMethodsOfEnabledComponentsOnly) {
  RegisterUiComponents();
  World world;
  GameObject* target = world.CreateGameObject("target");
  auto* receiver = target->AddComponent<Button>();
  int clicks = 0;
  receiver->OnClick().AddListener([&] { ++clicks; });
  // Sits on its own object, so that deactivating it leaves the receiver active; Press() on an
  // inactive button would do nothing.
  auto* back = world.CreateGameObject("back")->AddComponent<BackButton>();
  std::string error;
  ASSERT_TRUE(back->OnPressed().AddPersistentCall(receiver, "Press", &error)) << error;

  BackButton::Press();
  EXPECT_EQ(clicks, 1);
  back->GetGameObject()->SetActive(false);
  BackButton::Press();
  EXPECT_EQ(clicks, 1) << "a disabled component hears nothing";
  back->GetGameObject()->SetActive(true);
  BackButton::Press();
  EXPECT_EQ(clicks, 2);
  // The event is static and outlives the component, so destruction has to end the subscription
  // too.
  Object::DestroyImmediate(back->GetGameObject());
  BackButton::Press();
  EXPECT_EQ(clicks, 2) << "a destroyed component leaves no handler behind";
}
