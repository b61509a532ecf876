#pragma once
// Test helpers: a world with a screen-space canvas and an event system, and a
// one-line way to place a rect.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/ui_draw_list.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/rect_transform.h"

namespace engine::testing {

struct RectSpec {
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 position{0, 0};
  Vector2 size{100, 100};
};

inline RectTransform* Place(GameObject* go, const RectSpec& s) {
  RectTransform* rt = RectTransform::Ensure(go);
  rt->SetAnchors(s.anchorMin, s.anchorMax);
  rt->SetPivot(s.pivot);
  rt->SetSizeDelta(s.size);
  rt->SetAnchoredPosition(s.position);
  return rt;
}

// Where a UI object (or the object of a UI component) is on the screen.
inline Rect ScreenRect(const GameObject* go) { return static_cast<RectTransform*>(go->GetTransform())->WorldRect(); }
inline Rect ScreenRect(const Component* c) { return ScreenRect(c->GetGameObject()); }

inline bool Near(Vector2 a, Vector2 b, float eps = 1e-3f) {
  return std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps;
}

// Screen 2250 x 4872: twice the reference resolution, so one canvas unit is
// two pixels.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetConsoleOutput(false);
    Screen::SetSize(2250, 4872);
    Screen::SetDpi(460);
    Input::SetMultiTouchEnabled(true);
    PointerInput::Clear();
    world.Get<UiDrawList>().Clear();
    canvasObject = world.CreateGameObject("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    events = world.CreateGameObject("EventSystem")->AddComponent<EventSystem>();
  }
  void TearDown() override {
    PointerInput::Clear();
    world.Get<UiDrawList>().Clear();
    Debug::SetConsoleOutput(true);
  }

  // An image (a raycast target) under `parent` (the canvas by default).
  Image* AddImage(const std::string& name, const RectSpec& spec, Transform* parent = nullptr,
                  Color color = Color::White()) {
    GameObject* go = world.CreateGameObject(name, parent ? parent : canvasObject->GetTransform());
    auto* image = go->AddComponent<Image>();
    image->SetColor(color);
    Place(go, spec);
    return image;
  }

  // Pixels of a point given in canvas units from the screen's bottom left.
  static Vector2 Px(float x, float y) { return {x * 2, y * 2}; }

  World world;
  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  EventSystem* events = nullptr;
};

}  // namespace engine::testing
