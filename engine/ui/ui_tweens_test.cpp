/*
 * Runs tweens on images in a test world and checks a midpoint, the end values and what a kill by
 * target leaves behind. RunFor advances the time by a known amount, so the expected values can be
 * worked out by hand.
 */
#include "engine/ui/ui_tweens.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_test_support.h"

using namespace engine;
using namespace engine::testing;

namespace {

class UiTweensTest : public UiTest {};

TEST_F(UiTweensTest, AnchoredPositionColourAndFillReachTheirEnds) {
  Image* img = AddImage("img", {{0, 0}, {0, 0}, {0, 0}, {0, 225}, {100, 100}}, nullptr, Color(1, 1, 1, 1));
  RectTransform* rt = img->GetRectTransform();
  TweenAnchorPosY(rt, 0, 0.35f).WithEase(Ease::Linear);
  TweenFade(img, 0.0f, 1.0f).WithEase(Ease::Linear);
  img->SetType(Image::Type::Filled);
  TweenFillAmount(img, 0.0f, 1.0f).WithEase(Ease::Linear);
  world.RunFor(0.175f, 0.0125f);
  // Half of 0.35 s has passed, so 225 is down to 112.5. One step of 0.0125 s moves y by about 8,
  // so the tolerance of 1 catches a slip of a single step.
  EXPECT_NEAR(rt->AnchoredPosition().y, 112.5f, 1.0f);
  world.RunFor(1.0f, 0.0125f);
  EXPECT_EQ(rt->AnchoredPosition(), Vector2(0, 0));
  EXPECT_FLOAT_EQ(img->GetColor().a, 0);
  EXPECT_FLOAT_EQ(img->GetColor().r, 1);  // the fade leaves the colour alone
  EXPECT_FLOAT_EQ(img->FillAmount(), 0);
}

TEST_F(UiTweensTest, TweensStopWithTheirElementAndDieByTarget) {
  Image* img = AddImage("img", {});
  RectTransform* rt = img->GetRectTransform();
  TweenHandle move = TweenAnchorPos(rt, {500, 500}, 1);
  TweenColor(img, Color::Red(), 1);
  world.RunFor(0.5f);
  // The count is 1 because the colour tween targets the image, not its rect.
  EXPECT_EQ(KillTweens(rt), 1);
  Vector2 stopped = rt->AnchoredPosition();
  world.RunFor(1);
  EXPECT_EQ(rt->AnchoredPosition(), stopped);
  EXPECT_FALSE(move.IsActive());
  Object::Destroy(img->GetGameObject());
  world.RunFor(1);  // the colour tween goes quietly with its image
}

}  // namespace
