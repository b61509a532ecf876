#pragma once
// A level's hint layer for tests: a screen-space canvas with an event system,
// the touch surface (an image carrying the input controller, as in the game
// scene), the tutorial controller and its tap, hold and drag views with their
// hands, texts and drag path.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_test_support.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/test_context.h"
#include "game/input/input_controller.h"
#include "game/tutorial/drag_tutorial.h"
#include "game/tutorial/hold_tutorial.h"
#include "game/tutorial/tap_tutorial.h"
#include "game/tutorial/tutorial_controller.h"

namespace game::testing {

class TutorialTest : public engine::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    vtx::testing::ResetFramework();
    TutorialController::SetInstance(nullptr);
    // The touch surface covers the screen, under the hints.
    engine::Image* surface = AddImage("TouchSurface", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, nullptr,
                                      {0.55f, 0.78f, 0.95f, 1});
    input = surface->GetGameObject()->AddComponent<InputController>();
    controller = world.CreateGameObject("Tutorials")->AddComponent<TutorialController>();
    tap = AddView<TapTutorial>("TapTutorial");
    hold = AddView<HoldTutorial>("HoldTutorial");
    hold->holdPoint = AddImage("HoldPoint", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -160}, {260, 260}},
                               hold->GetTransform(), {1, 1, 1, 0.5f})
                          ->GetGameObject()
                          ->GetComponent<engine::RectTransform>();
    hold->holdPoint->SetAsFirstSibling();
    drag = AddView<DragTutorial>("DragTutorial");
    std::vector<engine::Ptr<engine::Transform>> path;
    for (int i = 0; i < 3; ++i)
      path.push_back(world.CreateGameObject("PathPoint", drag->GetTransform())->GetTransform());
    drag->SetPath(path);
    for (std::size_t i = 0; i < path.size(); ++i) path[i]->SetPosition(PathPoint(i));
    controller->SetTutorial(TutorialType::Tap, tap);
    controller->SetTutorial(TutorialType::Hold, hold);
    controller->SetTutorial(TutorialType::Drag, drag);
    world.Frame(1.0f / 60);
  }
  void TearDown() override {
    TutorialController::SetInstance(nullptr);
    vtx::testing::ResetFramework();
    UiTest::TearDown();
  }

  // The drag path's points, in screen pixels: across the lower middle.
  static engine::Vector3 PathPoint(std::size_t i) {
    return {600.0f + 525.0f * static_cast<float>(i), 1400.0f + (i == 1 ? 200.0f : 0.0f), 0};
  }

  // A hidden view: a full-screen rect with the hand (300 x 300 canvas units,
  // a little below the middle) and the text above it.
  template <class T>
  T* AddView(const std::string& name) {
    engine::GameObject* go = world.CreateGameObject(name, canvasObject->GetTransform());
    engine::testing::Place(go, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    T* view = go->AddComponent<T>();
    engine::Image* hand = AddImage("Hand", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -160}, {300, 300}},
                                   go->GetTransform());
    hand->SetRaycastTarget(false);
    hands.push_back(hand);
    view->HandImage = hand->GetGameObject()->GetComponent<engine::RectTransform>();
    engine::GameObject* label = world.CreateGameObject("Text", go->GetTransform());
    engine::testing::Place(label, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 160}, {1000, 180}});
    auto* text = label->AddComponent<engine::Text>();
    text->SetFontSize(110);
    text->SetFontStyle(engine::FontStyle::Bold);
    text->SetAlignment(engine::TextAnchor::MiddleCenter);
    text->SetRaycastTarget(false);
    view->Text = text;
    go->SetActive(false);
    return view;
  }

  // A touch of the screen where the player would tap, through the event system.
  void Press(engine::Vector2 at = {1125, 1800}) {
    engine::PointerInput::Down(0, at);
    world.Frame(1.0f / 60);
  }
  void Release(engine::Vector2 at = {1125, 1800}) {
    engine::PointerInput::Up(0, at);
    world.Frame(1.0f / 60);
  }

  InputController* input = nullptr;
  TutorialController* controller = nullptr;
  TapTutorial* tap = nullptr;
  HoldTutorial* hold = nullptr;
  DragTutorial* drag = nullptr;
  std::vector<engine::Image*> hands;
};

}  // namespace game::testing
