/*
 * Runs the transform tweens in a real world at a fixed frame length and compares the transform
 * with values worked out by hand at chosen moments. The fixture hangs the tweened object under a
 * parent, so world and local results can be told apart. Most checks stop halfway and at the end,
 * and linear easing keeps the halfway values easy to derive.
 */
#include "engine/tween/transform_tweens.h"

#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/tween/tween_manager.h"

using namespace engine;

namespace {
// Twenty frames a second; the times used below are whole numbers of frames, so Run(0.5f) is ten of
// them.
constexpr float kFrame = 0.05f;

// Compares component by component; landings that must be exact pass a tighter eps.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The order of the members matters: they are initialised from top to bottom, and each uses those
// above it, from the world through the parent to the child.
class TransformTweensTest : public ::testing::Test {
 protected:
  void Run(float seconds) { world.RunFor(seconds, kFrame); }
  World world;
  GameObject* parentObject = world.CreateGameObject("parent");
  Transform* parent = parentObject->GetTransform();
  GameObject* object = world.CreateGameObject("object", parent);
  Transform* t = object->GetTransform();
};
}  // namespace

TEST_F(TransformTweensTest, MovesInWorldAndLocalSpace) {
  parent->SetPosition({10, 0, 0});
  // The child starts at world x = 10 with its parent, so halfway to 20 is 15, and the end is 10 in
  // local terms.
  TweenMove(t, {20, 0, 0}, 1).WithEase(Ease::Linear);
  Run(0.5f);
  ExpectNear(t->Position(), {15, 0, 0});
  Run(0.5f);
  ExpectNear(t->Position(), {20, 0, 0});
  ExpectNear(t->LocalPosition(), {10, 0, 0});

  TweenLocalMove(t, {0, 2, 0}, 1).WithEase(Ease::Linear);
  Run(1);
  ExpectNear(t->LocalPosition(), {0, 2, 0});
  ExpectNear(t->Position(), {10, 2, 0});
}

TEST_F(TransformTweensTest, OneAxisRelativeSnappedMoveLeavesTheOtherAxesFree) {
  t->SetLocalPosition({0.4f, 1, 0});
  // The end is 0.4 - 300 = -299.6, which snapping turns into -300. OutBack passes the end and
  // returns, so the whole-number check in the loop covers the overshoot too.
  TweenLocalMoveX(t, -300, 0.75f).AsRelative().Snapped().WithEase(Ease::OutBack);
  TweenLocalMoveY(t, 5, 0.75f).WithEase(Ease::Linear);  // a second tween on another axis
  for (int i = 0; i < 15; ++i) {
    world.Frame(kFrame);
    EXPECT_FLOAT_EQ(t->LocalPosition().x, std::round(t->LocalPosition().x));
  }
  EXPECT_FLOAT_EQ(t->LocalPosition().x, -300) << "-299.6 snapped";
  EXPECT_NEAR(t->LocalPosition().y, 5, 1e-3f);
}

TEST_F(TransformTweensTest, JumpPeaksAtItsHeightAndLandsOnTheEnd) {
  TweenJump(t, {4, 0, 0}, 3, 1, 1).WithEase(Ease::Linear);
  Run(0.5f);
  ExpectNear(t->Position(), {2, 3, 0});
  Run(0.5f);
  ExpectNear(t->Position(), {4, 0, 0}, 1e-6f);

  // Two jumps: down between them; the default Flash curve lands on time.
  t->SetPosition({0, 0, 0});
  bool landed = false;
  // With no amount given, Flash is one straight run and acts like Linear here. A quarter of the
  // time is z = 2 at the top of the first arc; half is z = 4, on the ground between the jumps.
  TweenJump(t, {0, 0, 8}, 2, 2, 1).WithEase(Ease::Flash).WhenCompleted([&] { landed = true; });
  Run(0.25f);
  ExpectNear(t->Position(), {0, 2, 2});
  Run(0.25f);
  ExpectNear(t->Position(), {0, 0, 4});
  // Brings the total to 0.95 s, one frame short of the end, to show that completion is not
  // reported early.
  Run(0.45f);
  EXPECT_FALSE(landed);
  Run(0.05f);
  EXPECT_TRUE(landed);
  ExpectNear(t->Position(), {0, 0, 8}, 1e-6f);

  // In local space, the arc rises along the parent's up.
  parent->SetPosition({0, 10, 0});
  t->SetLocalPosition({0, 0, 0});
  TweenLocalJump(t, {2, 0, 0}, 1, 1, 1).WithEase(Ease::Linear);
  Run(0.5f);
  ExpectNear(t->LocalPosition(), {1, 1, 0});
}

TEST_F(TransformTweensTest, ScaleBumpThereAndBack) {
  t->SetLocalScale({2, 2, 2});
  // Two loops of 0.5 s: out to 3, then back. At 0.75 s the return is half done, and InOutSine is
  // 0.5 there, hence 2.5.
  TweenHandle h = TweenScale(t, 3, 0.5f).WithLoops(2, LoopKind::Yoyo).WithEase(Ease::InOutSine);
  Run(0.5f);
  ExpectNear(t->LocalScale(), {3, 3, 3});
  Run(0.25f);
  ExpectNear(t->LocalScale(), {2.5f, 2.5f, 2.5f});
  Run(0.25f);
  ExpectNear(t->LocalScale(), {2, 2, 2}, 1e-6f);
  EXPECT_FALSE(h.IsActive());
}

TEST_F(TransformTweensTest, RotationsByAndTo) {
  // A spin: 360 degrees about z every 5 s, for ever, passing half a turn.
  TweenHandle spin = TweenLocalRotateBy(t, {0, 0, 360}, 5).WithEase(Ease::Linear).WithLoops(-1);
  Run(2.5f);
  EXPECT_NEAR(Quaternion::Angle(t->LocalRotation(), Quaternion::Euler(0, 0, 180)), 0, 0.05f);
  // 6.25 s in all is one and a quarter turns, so the spin has carried on past its first loop to 90
  // degrees.
  Run(3.75f);
  EXPECT_NEAR(Quaternion::Angle(t->LocalRotation(), Quaternion::Euler(0, 0, 90)), 0, 0.05f);
  // An endless tween has to be stopped by hand; otherwise it would go on turning the object
  // through the checks that follow.
  spin.Kill();

  // A shake: from +5 to -5 on z, three restart loops, then back to rest.
  t->SetLocalRotation(Quaternion::Identity());
  TweenLocalRotate(t, {0, 0, -5}, 0.1f)
      .StartAt(Vector3(0, 0, 5))
      .WithEase(Ease::Linear)
      .WithLoops(3)
      .WhenCompleted([this] { t->SetLocalRotation(Quaternion::Identity()); });
  Run(0.05f);
  EXPECT_NEAR(Quaternion::Angle(t->LocalRotation(), Quaternion::Identity()), 0, 0.05f);
  // 0.15 s is the middle of the second loop, again at 0 degrees between +5 and -5.
  Run(0.1f);
  EXPECT_NEAR(Quaternion::Angle(t->LocalRotation(), Quaternion::Identity()), 0, 0.05f);
  Run(0.15f);
  // Exact equality holds because the completion callback sets the identity after the last loop,
  // which by itself would end at -5 degrees.
  EXPECT_EQ(t->LocalRotation(), Quaternion::Identity());
  EXPECT_FALSE(HasTweens(t));

  // To an orientation: the short way round (350 is 10 degrees away).
  TweenLocalRotate(t, {0, 350, 0}, 1).WithEase(Ease::Linear);
  // Halfway the short way is -5 degrees; the long way round would be at 175.
  Run(0.5f);
  EXPECT_NEAR(Quaternion::Angle(t->LocalRotation(), Quaternion::Euler(0, -5, 0)), 0, 0.05f);
  Run(0.5f);
  EXPECT_NEAR(Quaternion::Angle(t->LocalRotation(), Quaternion::Euler(0, 350, 0)), 0, 0.05f);

  // World rotation to a quaternion under a turned parent.
  parent->SetRotation(Quaternion::Euler(0, 90, 0));
  // Only the end is checked, so the default ease does not matter. Writing the identity as a local
  // rotation would leave the object turned 90 degrees with its parent.
  TweenRotation(t, Quaternion::Identity(), 1);
  Run(1);
  EXPECT_NEAR(Quaternion::Angle(t->Rotation(), Quaternion::Identity()), 0, 0.05f);
}

TEST_F(TransformTweensTest, KillingAnObjectsTweensAndDestroyingIt) {
  TweenMove(t, {1, 0, 0}, 1);
  TweenScale(t, 2, 1);
  TweenScale(parent, 2, 1);
  // The move and the scale make two; the parent's tween is neither counted nor stopped.
  EXPECT_EQ(KillTweens(object), 2) << "the object's tweens are those of its transform";
  EXPECT_TRUE(HasTweens(parent));
  // Completing applies the end value at once, with no frame run in between.
  EXPECT_EQ(CompleteTweens(parent), 1);
  ExpectNear(parent->LocalScale(), {2, 2, 2});

  // A jump whose object is destroyed mid-flight: dropped, never written.
  bool landed = false;
  TweenHandle jump = TweenJump(t, {0, 0, 5}, 3, 1, 1).WhenCompleted([&] { landed = true; });
  Run(0.3f);
  Object::Destroy(object);
  // Takes the clock to 1.3 s, past the jump's planned end, so a tween still alive would have set
  // landed.
  Run(1);
  EXPECT_FALSE(jump.IsActive());
  EXPECT_FALSE(landed);
}
