/*
 * Checks rect layout end to end, from anchors and offsets to world-space pixels. The fixture's
 * canvas scales by 2 on a 2250 x 4872 screen, so most expected pixel values are twice the local
 * units, with the origin at the bottom left. Images are placed from a spec listing anchor min,
 * anchor max, pivot, anchored position and size delta, then read back through WorldRect. Tests
 * that change the screen or the safe area run a world frame before checking what is anchored to
 * the canvas.
 */
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/safe_area.h"
#include "engine/ui/ui_test_support.h"

using namespace engine;
using namespace engine::testing;

namespace {

class RectTransformTest : public UiTest {};

Rect WorldRectOf(RectTransform* rt) { return rt->WorldRect(); }

// The tolerance of a hundredth absorbs float rounding in coordinates that run into the thousands.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-2f);
  EXPECT_NEAR(r.y, y, 1e-2f);
  EXPECT_NEAR(r.width, w, 1e-2f);
  EXPECT_NEAR(r.height, h, 1e-2f);
}

TEST_F(RectTransformTest, CanvasCoversTheScreenInReferenceUnits) {
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 2.0f);
  RectTransform* root = canvas->GetRectTransform();
  // The root's pivot is at its centre, so its own rectangle starts at minus half of 1125 x 2436,
  // while the world rectangle starts at the screen corner.
  ExpectRect(root->GetRect(), -562.5f, -1218, 1125, 2436);
  ExpectRect(WorldRectOf(root), 0, 0, 2250, 4872);
}

TEST_F(RectTransformTest, ScaleFollowsTheMatchBetweenWidthAndHeight) {
  // The width is now 1000 / 1125, about 0.889 of the reference, and the height exactly 1 times it.
  // The two ratios differ, so each match value gives its own scale: 0.889, 1 and, halfway, about
  // 0.943.
  Screen::SetSize(1000, 2436);
  struct Case {
    float match, expected;
  } cases[] = {
      {0.0f, 1000.0f / 1125.0f},
      {1.0f, 1.0f},
      {0.5f, std::sqrt(1000.0f / 1125.0f)},  // halfway on the log scale
  };
  for (const auto& c : cases) {
    canvas->SetMatchWidthOrHeight(c.match);
    EXPECT_NEAR(canvas->ScaleFactor(), c.expected, 1e-5f) << "match " << c.match;
    // The root always spans the whole screen.
    ExpectRect(WorldRectOf(canvas->GetRectTransform()), 0, 0, 1000, 2436);
  }
  canvas->SetScaleMode(Canvas::ScaleMode::ConstantPixelSize);
  canvas->SetConstantScaleFactor(1.5f);
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.5f);
  // At a constant 1.5 pixels per unit the 1000 x 2436 screen is 666.7 x 1624 units, again centred
  // on the origin.
  ExpectRect(canvas->GetRectTransform()->GetRect(), -1000 / 3.0f, -812, 2000 / 3.0f, 1624);
}

// Each expectation can be worked by hand. The centred case starts from the screen's middle, (1125,
// 2436), and 100 units are 200 pixels, so its corner is at (1025, 2336). In the top-right case the
// pivot is 10 pixels in from (2250, 4872), and taking off 200 gives (2040, 4662). A size delta of
// -20 on a stretched rectangle leaves 10 units, or 20 pixels, on each side.
TEST_F(RectTransformTest, AnchorsPivotAndPositionPlaceTheRectInPixels) {
  struct Case {
    const char* what;
    RectSpec spec;
    Rect expectedPixels;
  } cases[] = {
      {"bottom-left corner", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}}, {20, 40, 200, 100}},
      {"centre", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}}, {1025, 2336, 200, 200}},
      {"top-right, pivot on the corner", {{1, 1}, {1, 1}, {1, 1}, {-5, -5}, {100, 100}}, {2040, 4662, 200, 200}},
      {"stretched with insets", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}}, {20, 20, 2210, 4832}},
      {"stretched across, fixed height at the top", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {0, 200}},
       {0, 4872 - 60 - 400, 2250, 400}},
  };
  for (const auto& c : cases) {
    Image* img = AddImage(c.what, c.spec);
    Rect r = img->GetRectTransform()->WorldRect();
    const Rect& e = c.expectedPixels;
    EXPECT_NEAR(r.x, e.x, 1e-2f) << c.what;
    EXPECT_NEAR(r.y, e.y, 1e-2f) << c.what;
    EXPECT_NEAR(r.width, e.width, 1e-2f) << c.what;
    EXPECT_NEAR(r.height, e.height, 1e-2f) << c.what;
  }
}

TEST_F(RectTransformTest, ChildrenLayOutInTheirParentWithItsScaleAndRotation) {
  Image* parent = AddImage("parent", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
  Image* child = AddImage("child", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 20}}, parent->GetTransform());
  // The child runs along the parent's bottom edge: 200 x 20 units.
  ExpectRect(child->GetRectTransform()->WorldRect(), 1125 - 200, 2436 - 100, 400, 40);

  parent->GetTransform()->SetLocalScale({2, 2, 1});
  // The parent scales about its centred pivot, so its bottom edge drops from 100 to 200 pixels
  // below the middle and the child doubles both ways.
  ExpectRect(child->GetRectTransform()->WorldRect(), 1125 - 400, 2436 - 200, 800, 80);

  // A quarter turn about the screen's normal: the bottom edge becomes the
  // right edge.
  parent->GetTransform()->SetLocalScale({1, 1, 1});
  parent->GetTransform()->SetLocalEulerAngles({0, 0, 90});
  // The child's strip lay 60 to 100 pixels below the parent's centre; turned, it lies 60 to 100
  // pixels to the right of it.
  ExpectRect(child->GetRectTransform()->WorldRect(), 1125 + 100 - 40, 2436 - 200, 40, 400);
  // 80 pixels to the right is inside that strip. The mirrored point would be the hit if the turn
  // went the other way.
  EXPECT_TRUE(child->GetRectTransform()->ContainsWorldPoint({1125 + 80, 2436}));
  EXPECT_FALSE(child->GetRectTransform()->ContainsWorldPoint({1125 - 80, 2436}));
}

TEST_F(RectTransformTest, ResizingTheParentMovesAnchoredChildren) {
  Image* panel = AddImage("panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}});
  Image* corner = AddImage("corner", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10}}, panel->GetTransform());
  panel->GetRectTransform()->SetSizeDelta({400, 300});
  Rect r = corner->GetRectTransform()->WorldRect();
  // The corner element's top right meets the panel's, half of 400 x 300 units from the centre,
  // which is 400 and 300 pixels.
  EXPECT_NEAR(r.x + r.width, 1125 + 400, 1e-2f);
  EXPECT_NEAR(r.y + r.height, 2436 + 300, 1e-2f);
  // Following the parent changes the local position; the anchored position is input to the layout
  // and keeps its value.
  EXPECT_EQ(corner->GetRectTransform()->AnchoredPosition(), Vector2(0, 0));

  // The screen turns smaller: the canvas fits it again before the next
  // frame is drawn, and what is anchored to it follows.
  Image* stretched = AddImage("stretched", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  Screen::SetSize(1125, 2436);
  world.Frame(1.0f / 60);
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.0f);
  ExpectRect(stretched->GetRectTransform()->WorldRect(), 0, 0, 1125, 2436);
}

TEST_F(RectTransformTest, MovingTheTransformDirectlyUpdatesTheAnchoredPosition) {
  Image* img = AddImage("img", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}});
  RectTransform* rt = img->GetRectTransform();
  // A world-position move, as a position tween does: pixels.
  rt->SetPosition({200, 300, 0});
  // The anchors are at the canvas's bottom left, pixel (0, 0), so the pixels are just halved into
  // units.
  EXPECT_TRUE(Near(rt->AnchoredPosition(), {100, 150})) << rt->AnchoredPosition().x;
  // Local positions count from the canvas's centre: -500 + 562.5 = 62.5 and -1000 + 1218 = 218
  // from the bottom-left anchor.
  rt->SetLocalPosition({-500, -1000, 0});
  EXPECT_TRUE(Near(rt->AnchoredPosition(), {62.5f, 218}));

  // Reparenting that keeps the world position re-expresses the anchored
  // position against the new parent.
  Image* box = AddImage("box", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {300, 300}});
  Vector3 before = rt->Position();
  rt->SetParent(box->GetTransform(), true);
  Vector3 after = rt->Position();
  EXPECT_NEAR(before.x, after.x, 1e-2f);
  EXPECT_NEAR(before.y, after.y, 1e-2f);
  // Relative to the box's bottom-left (its anchors (0,0) reference).
  Rect boxPx = box->GetRectTransform()->WorldRect();
  // Halved because a canvas unit is 2 pixels. The element stands at pixel (125, 436) and the box's
  // corner at (1325, 2636), giving about (-600, -1100).
  EXPECT_TRUE(Near(rt->AnchoredPosition(), {(before.x - boxPx.x) / 2, (before.y - boxPx.y) / 2}, 1e-2f));
  // Without keeping it, the anchored position stays and the rect moves.
  Vector2 anchored = rt->AnchoredPosition();
  rt->SetParent(canvas->GetTransform(), false);
  EXPECT_TRUE(Near(rt->AnchoredPosition(), anchored));
  EXPECT_NEAR(rt->WorldRect().x, anchored.x * 2, 1e-2f);
}

TEST_F(RectTransformTest, OffsetsAndSizeWithCurrentAnchorsAgreeWithSizeDelta) {
  Image* img = AddImage("img", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  RectTransform* rt = img->GetRectTransform();
  // Both corners are read back after both setters, which shows that neither setter disturbs the
  // other's corner.
  rt->SetOffsetMin({10, 20});
  rt->SetOffsetMax({-30, -40});
  EXPECT_TRUE(Near(rt->OffsetMin(), {10, 20}));
  EXPECT_TRUE(Near(rt->OffsetMax(), {-30, -40}));
  // The insets add up to 40 units across and 60 down, so 80 and 120 pixels come off the screen's
  // size.
  ExpectRect(rt->WorldRect(), 20, 40, 2250 - 80, 4872 - 120);
  rt->SetSizeWithCurrentAnchors(0, 500);
  EXPECT_NEAR(rt->GetRect().width, 500, 1e-3f);
  EXPECT_NEAR(rt->SizeDelta().x, 500 - 1125, 1e-3f);
}

TEST_F(RectTransformTest, ReplacingAPlainTransformKeepsItsPlaceAndChildren) {
  GameObject* go = world.CreateGameObject("plain", canvasObject->GetTransform());
  // Placed before the swap, with a z of its own, so the checks below show that all three
  // coordinates carry over.
  go->GetTransform()->SetLocalPosition({30, 40, 5});
  GameObject* kid = world.CreateGameObject("kid", go->GetTransform());
  RectTransform* rt = go->ReplaceTransform<RectTransform>();
  EXPECT_EQ(kid->GetTransform()->Parent(), rt);
  // Default anchors sit at the parent's centre, which is the canvas's origin.
  EXPECT_TRUE(Near(rt->AnchoredPosition(), {30, 40}));
  EXPECT_FLOAT_EQ(rt->LocalPosition().z, 5);
}

TEST_F(RectTransformTest, TheRootCanvasKeepsToTheSafeAreaAndWhatIsAnchoredFollows) {
  Image* stretched = AddImage("stretched", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  struct Case {
    SafeArea::Insets insets;
    float x, y, width, height;
  };
  // Insets are left, top, right, bottom in pixels. In the second case the bottom 68 raises y and
  // 132 + 68 comes off the height, leaving 4672. The last case repeats the first to show that the
  // canvas grows back.
  const Case cases[] = {
      {{0, 0, 0, 0}, 0, 0, 2250, 4872},
      {{0, 132, 0, 68}, 0, 68, 2250, 4672},  // a notch above, a gesture bar below
      {{90, 0, 30, 0}, 90, 0, 2130, 4872},   // held sideways
      {{3000, 0, 0, 0}, 3000, 0, 0, 4872},   // more than the screen: nothing left, nothing negative
      {{0, 0, 0, 0}, 0, 0, 2250, 4872},
  };
  for (const auto& c : cases) {
    SafeArea::Set(c.insets);
    world.Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 2.0f) << "the scale still follows the whole screen";
    ExpectRect(WorldRectOf(canvas->GetRectTransform()), c.x, c.y, c.width, c.height);
    ExpectRect(stretched->GetRectTransform()->WorldRect(), c.x, c.y, c.width, c.height);
  }
  // The insets are set through a static call and would otherwise outlast this test.
  SafeArea::Set({});
}

}  // namespace
