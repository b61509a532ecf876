// A level played on the manual clock with scripted touches, through the real
// boot scene, level template, physics and ground: the run, the soil ball and
// its pick-ups, the throw into the cart, the pile, the finish, and the two
// ways a rock loses the level.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/scene_loader.h"
#include "engine/audio/audio.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/path/path_follower.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/text.h"
#include "game/boot/game_test_support.h"
#include "game/cart/cart_behaviour.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/digging/shovel_controller.h"
#include "game/digging/soil_ball_behaviour.h"
#include "game/economy/upgrade_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/input/input_controller.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_rig_controller.h"
#include "game/player/spline_movement_controller.h"
#include "game/tutorial/tutorial_controller.h"
#include "tests/support/event_test_access.h"

using namespace game;

namespace {

// Step handed to every frame, in seconds. Frame counts in the tests are times in disguise:
// Frames(30) is half a second and Frames(60) is one second.
constexpr float kDt = 1.0f / 60;

// Each test gets a fresh fixture, and with it its own store, world and level. The raw player and
// follower pointers point at objects of the running world, so use them only until TearDown closes
// the game.
class RunTest : public ::testing::Test {
 protected:
  // A failed ASSERT here returns early and gtest then skips the test body, so the bodies can rely
  // on a built level, a player and a follower. TearDown still runs in that case.
  void SetUp() override {
    ASSERT_TRUE(testing_support::OpenGame(dir.File("prefs.sqlite")));
    ASSERT_TRUE(world = testing_support::BootOnManualClock());
    // The loading panel and the crossfade, then the level is built.
    for (int i = 0; i < 600 && !Level(); ++i) Frame();
    // The loop above ends when the level appears or after 600 frames, which is ten seconds; this
    // check tells the two apart.
    ASSERT_NE(Level(), nullptr);
    Frames(30);
    player = PlayerBehaviour::Instance();
    ASSERT_NE(player, nullptr);
    follower = player->GetComponentInParent<engine::PathFollower>();
    ASSERT_NE(follower, nullptr);
    // An empty results means the level is still undecided. Tests compare the whole vector, so a
    // second result fails them just as a wrong one does.
    DhLevelBehaviour::LevelCompleted.Add([this](bool won) { results.push_back(won); });
  }
  void TearDown() override { testing_support::CloseGame(world); }

  // Null while there is no controller, while it has no current level, or when that level is of
  // another type, since dynamic_cast passes null through. SetUp polls it for this reason.
  DhLevelBehaviour* Level() {
    auto* controller = InGameController::Instance();
    return controller ? dynamic_cast<DhLevelBehaviour*>(controller->CurrentLevel()) : nullptr;
  }
  void Frame() { world->Frame(kDt); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Press and Release use the same pointer id and the same spot, so together they make a tap or a
  // hold with no drag. Run a frame afterwards before checking what the touch did.
  void Press() { engine::PointerInput::Down(0, {270, 585}); }
  void Release() { engine::PointerInput::Up(0, {270, 585}); }
  // Returns rocks or collectibles, chosen by isFailObject. Obstacles without an item transform are
  // left out, because MoveObstacleTo dereferences it.
  std::vector<ObstacleBehaviour*> Obstacles(bool rocks) {
    std::vector<ObstacleBehaviour*> all, out;
    Level()->GetGameObject()->CollectInChildren(all, false);
    for (auto* o : all)
      if (o->isFailObject == rocks && o->ItemTransform()) out.push_back(o);
    return out;
  }
  // Puts an obstacle's item right where the soil ball (or the shovel) is.
  void MoveObstacleTo(ObstacleBehaviour* obstacle, engine::Vector3 at) {
    // The item may sit away from its obstacle's origin, so the obstacle is placed short by that
    // offset. With the obstacle at z 4 and its item at z 5 the offset is 1; for a target of z 10
    // the obstacle goes to 9 and the item lands on 10.
    engine::Vector3 offset = obstacle->ItemTransform()->Position() - obstacle->GetTransform()->Position();
    obstacle->GetTransform()->SetPosition(at - offset);
  }

  // Declared before world, so it is destroyed after it: the folder with the store outlives the
  // world.
  engine::testing::TempDir dir;
  std::unique_ptr<engine::World> world;
  PlayerBehaviour* player = nullptr;
  engine::PathFollower* follower = nullptr;
  std::vector<bool> results;
};

}  // namespace

TEST_F(RunTest, PressDigReleaseThrowPileAndFinish) {
  int gameStarted = 0, moveStopped = 0;
  SplineMovementController::GameStarted.Add([&] { ++gameStarted; });
  SplineMovementController::MoveStopped.Add([&] { ++moveStopped; });
  std::vector<std::vector<ObstacleBehaviour*>> batches;
  // Starts at -1 so that a send that never came cannot pass for a cart value of zero.
  int valueDuringSend = -1;
  ShovelController::SendItemsToCart.Add([&](const std::vector<ObstacleBehaviour*>& items) {
    // Copies the list, so the batch can still be compared after the ball's own list has been
    // emptied.
    batches.push_back(items);
    valueDuringSend = CartBehaviour::Instance()->ValueOfCart;
  });
  auto* shovel = ShovelController::Instance();
  auto* cart = CartBehaviour::Instance();
  ASSERT_NE(shovel, nullptr);
  ASSERT_NE(cart, nullptr);
  EXPECT_EQ(cart->ValueText()->GetText(), "") << "an empty cart shows no value";

  auto* rig = PlayerRigController::Instance();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->LayerWeight(RigState::Idle), 1.0f);
  engine::NullAudioDevice* sounds = engine::Audio::Recorder();
  ASSERT_NE(sounds, nullptr) << "a test's run is silent and recorded";
  // Drops whatever was recorded before the first press, so the exact sound lists below start with
  // the dig.
  sounds->Clear();
  Press();
  Frame();
  EXPECT_EQ(gameStarted, 1) << "the first press starts the run";
  EXPECT_EQ(sounds->Names(), std::vector<std::string>{"dig"}) << "the shovel bites";
  // One second is twice the half-second blend and speed tween, so both have settled when they are
  // checked.
  Frames(60);
  EXPECT_EQ(rig->CurrentState(), RigState::Mine);
  EXPECT_NEAR(rig->LayerWeight(RigState::Mine), 1.0f, 1e-4f) << "the mine pose blends in over half a second";
  EXPECT_NEAR(rig->LayerWeight(RigState::Idle), 0.0f, 1e-4f);
  EXPECT_NEAR(follower->Speed(), 8.0f, 0.01f) << "running speed after the half-second tween";

  // Hold while the first collectibles pass through the ball.
  std::vector<ObstacleBehaviour*> picked;
  // Waits for three items, for ten seconds at most; two are enough to go on.
  for (int i = 0; i < 600 && shovel->ItemsOnBall.size() < 3; ++i) Frame();
  ASSERT_GE(shovel->ItemsOnBall.size(), 2u) << "the ball picks up the items in its way";
  picked = shovel->ItemsOnBall;
  // The last item joined in the frame that ended the loop, so it gets one more frame before its
  // position is measured.
  Frame();
  // The n-th item rides the n-th attachment point of the ball.
  SoilBallBehaviour* ball = shovel->CurrentSoilBall.Get();
  ASSERT_NE(ball, nullptr);
  for (std::size_t n = 0; n < picked.size() && n < 3; ++n) {
    // The names run Point00, Point01, Point02. The fixed zero only suits single digits, which the
    // limit of three keeps to.
    engine::Transform* point = ball->AttachPoints->Find("Point0" + std::to_string(n));
    ASSERT_NE(point, nullptr);
    engine::Vector3 d = picked[n]->ItemTransform()->Position() - point->Position();
    EXPECT_LT(d.Magnitude(), 0.15f) << "item " << n << " on its attachment point";
    EXPECT_TRUE(picked[n]->isOnBall);
  }

  int prices = 0;
  for (auto* o : shovel->ItemsOnBall) prices += o->Item.Price;
  // Read again because the extra frame may have picked up another item. No frame runs between this
  // and the release, so the list and the price sum match what is thrown.
  picked = shovel->ItemsOnBall;
  float releasedAt = engine::Time::GetTime();
  Release();
  Frame();
  ASSERT_EQ(batches.size(), 1u) << "one batch per release";
  std::vector<std::string> heard{"dig"};
  // With three items the expected list is dig, pickup, pickup, pickup, throw.
  heard.insert(heard.end(), picked.size(), "pickup");
  heard.push_back("throw");
  EXPECT_EQ(sounds->Names(), heard) << "a pick-up sound per item, then one throw";
  EXPECT_EQ(batches[0], picked) << "all items, in pick-up order";
  EXPECT_TRUE(shovel->ItemsOnBall.empty());
  EXPECT_EQ(valueDuringSend, prices) << "the cart heard the same send, before this listener";
  EXPECT_EQ(cart->ValueOfCart, prices) << "the value rises at once, before the items land";
  EXPECT_EQ(cart->ValueText()->GetText(), "$" + std::to_string(prices));
  EXPECT_FALSE(ball->IsActive()) << "the ball burst";

  // The items land one after another, 0.2 s apart, the first a second after the release.
  std::vector<float> landed(picked.size(), -1);
  for (int i = 0; i < 240; ++i) {
    Frame();
    // An item counts as landed in the first frame its TData.RB is set, and the test on -1 keeps
    // that first time. Three items are due at 1.0, 1.2 and 1.4 seconds, give or take two frames.
    for (std::size_t n = 0; n < picked.size(); ++n)
      if (landed[n] < 0 && picked[n]->TData.RB) landed[n] = engine::Time::GetTime() - releasedAt;
    // One frame already ran after the release, so i == 28 is the thirtieth, half a second in.
    // Likewise i == 74 is the 76th, about 1.27 seconds in.
    if (i == 28) {
      EXPECT_GT(rig->LayerWeight(RigState::Throw), 0.5f) << "a release with items throws";
    }
    if (i == 74) {
      EXPECT_EQ(rig->CurrentState(), RigState::Idle) << "and the throw falls back to idle";
    }
  }
  for (std::size_t n = 0; n < picked.size(); ++n)
    EXPECT_NEAR(landed[n], 1.0f + 0.2f * static_cast<float>(n), 2 * kDt) << "item " << n;
  heard.insert(heard.end(), picked.size(), "land");
  EXPECT_EQ(sounds->Names(), heard) << "each item lands in the cart with a sound";

  Press();  // a later press only digs
  Frame();
  Release();
  Frame();
  EXPECT_EQ(gameStarted, 1);

  // Five seconds after landing the items rest and freeze; the highest lifts the label.
  Frames(6 * 60);
  for (auto* o : picked) {
    EXPECT_FALSE(o->isTrackActivated);
    ASSERT_NE(o->Rigidbody, nullptr);
    EXPECT_TRUE(o->Rigidbody->IsKinematic()) << "frozen once at rest";
  }
  ASSERT_NE(cart->HighObject(), nullptr);
  bool highIsInCart = false;
  for (auto* o : cart->ItemsOnCart) highIsInCart |= o->ItemTransform() == cart->HighObject();
  EXPECT_TRUE(highIsInCart) << "the label follows an item of the pile";
  EXPECT_GT(shovel->HighestObstaclePosition.y, 0.3f) << "inside the cart, above its floor";

  // Run on to the finish without digging: the run stops in the frame it is reached.
  bool finishedThisFrame = false;
  float speedAtFinish = -1;
  bool inputAtFinish = true;
  auto finish = PlayerBehaviour::FinishReached.Subscribe([&] { finishedThisFrame = true; });
  // Allows forty seconds. The loop stops right after the frame that raised the event, so speed and
  // input are read before another frame could change them.
  for (int i = 0; i < 60 * 40 && !finishedThisFrame; ++i) Frame();
  ASSERT_TRUE(finishedThisFrame);
  speedAtFinish = follower->Speed();
  inputAtFinish = InputController::Instance()->IsActive();
  EXPECT_EQ(speedAtFinish, 0.0f);
  EXPECT_FALSE(inputAtFinish);
  EXPECT_GE(moveStopped, 1);
  Frames(30);
  EXPECT_EQ(results, (std::vector<bool>{true}));
  EXPECT_EQ(sounds->Count("win"), 1);
  EXPECT_EQ(sounds->Count("lose"), 0);
}

TEST_F(RunTest, TheTapHintShowsAtTheLevelStartAndGoesAtTheFirstPress) {
  auto* tutorials = TutorialController::Instance();
  ASSERT_NE(tutorials, nullptr);
  engine::GameObject* view = world->Find("TapTutorial");
  ASSERT_NE(view, nullptr);
  ASSERT_NE(tutorials->ActiveTutorial(), nullptr) << "the level's start played a hint";
  EXPECT_EQ(tutorials->ActiveTutorial()->GetGameObject(), view) << "the tap hint";
  EXPECT_TRUE(view->ActiveInHierarchy());
  EXPECT_EQ(tutorials->ActiveTutorial()->Text->GetText(), "Tap To Start");
  EXPECT_EQ(follower->Speed(), 0.0f) << "the character waits for the tap";
  // Capturing starts only now, so errors logged while booting do not count, but any from the first
  // or the later press do.
  engine::LogCapture log;
  Press();
  Frame();
  Frame();
  EXPECT_FALSE(view->ActiveSelf()) << "gone by the next frame";
  EXPECT_EQ(tutorials->ActiveTutorial(), nullptr);
  Release();
  Press();  // later presses find no hint to end
  Frames(2);
  Release();
  EXPECT_TRUE(log.OfType(engine::LogType::Error).empty());
}

TEST_F(RunTest, ARockInTheBallLosesAtOnce) {
  Press();
  Frames(20);
  auto* ball = ShovelController::Instance()->CurrentSoilBall.Get();
  ASSERT_NE(ball, nullptr);
  auto rocks = Obstacles(true);
  ASSERT_FALSE(rocks.empty());
  MoveObstacleTo(rocks.front(), ball->BallModel->Position() + engine::Vector3{0, 0.2f, 0});
  // Counts the frames run: 1 means the first frame already lost. Without a loss it ends at 5 and
  // fails the check below.
  int frames = 0;
  for (; frames < 5 && results.empty(); ++frames) Frame();
  EXPECT_LE(frames, 2) << "lost in the physics step that sees the rock";
  EXPECT_EQ(results, (std::vector<bool>{false}));
  EXPECT_EQ(engine::Audio::Recorder()->Count("lose"), 1);
  EXPECT_EQ(engine::Audio::Recorder()->Count("win"), 0);
}

TEST_F(RunTest, AShovelHitOnARockLosesAfterASecondAndBurstsTheShovel) {
  int completed = 0;
  // Two separate events are watched: LevelCompleted carries the result at once, while this one
  // follows when the level ends.
  LevelBehaviour::Completed.Add([&](bool) { ++completed; });
  engine::GameObject* fractured = nullptr;
  auto lost = DhLevelBehaviour::LevelCompleted.Subscribe([&](bool) {
    // The shovel bursts in the same frame: by the end of this raise.
    fractured = world->Find("ShovelFractured");
  });
  engine::Transform* shovel = ShovelController::Instance()->ShovelParent.Get();
  ASSERT_NE(shovel, nullptr);
  auto rocks = Obstacles(true);
  ASSERT_FALSE(rocks.empty());
  // The point is given in the shovel's own space, so it follows the shovel's position and tilt.
  // Nothing is pressed in this test, so the rock meets the shovel while the runner still waits.
  MoveObstacleTo(rocks.front(), shovel->TransformPoint({0, -0.75f, 0}));
  for (int i = 0; i < 5 && results.empty(); ++i) Frame();
  ASSERT_EQ(results, (std::vector<bool>{false}));
  ASSERT_NE(fractured, nullptr);
  EXPECT_TRUE(fractured->ActiveInHierarchy()) << "the broken shovel shows with the loss";
  Frames(30);
  EXPECT_EQ(completed, 0) << "the level ends a second later";
  // With the half second above this makes one and a half seconds, safely past the one-second
  // delay.
  Frames(60);
  EXPECT_EQ(completed, 1);
}

TEST_F(RunTest, DiggingLowersTheGroundUnderTheShovel) {
  engine::GameObject* tip = world->Find("ShovelTip");
  ASSERT_NE(tip, nullptr);
  // Casts down from 2 above the point with a reach of 5, so it finds ground from 2 above to 3
  // below. The mask admits layer 8 alone, which keeps objects on other layers out of the reading.
  auto groundAt = [&](engine::Vector3 at) {
    engine::RaycastHit hit;
    EXPECT_TRUE(engine::Physics::Raycast(at + engine::Vector3{0, 2, 0}, {0, -1, 0}, hit, 5.0f, 1u << 8));
    return hit.point.y;
  };
  engine::Vector3 spot = tip->GetTransform()->Position();
  float before = groundAt(spot);
  Press();  // the runner sets off; the shovel digs from the first frame
  Frames(30);
  // The trench lies behind the shovel now: look where it was a moment ago.
  float after = groundAt({spot.x, spot.y, tip->GetTransform()->Position().z - 0.5f});
  float untouched = groundAt({spot.x + 1.3f, spot.y, spot.z});
  EXPECT_LT(after, before - 0.05f) << "a trench where the shovel passed";
  EXPECT_NEAR(untouched, before, 0.01f) << "the ground beside it is as it was";
  Release();
  Frame();
}

// Purchases reach the run: the shovel and the cart show the model of their
// new power, and every purchase bumps them (up to 1.5 times and back in a
// second).
TEST_F(RunTest, UpgradesChangeTheShovelAndCartModelsAndBumpThem) {
  engine::Transform* shovel = ShovelController::Instance()->ShovelParent.Get();
  CartBehaviour* cart = CartBehaviour::Instance();
  ASSERT_NE(shovel, nullptr);
  ASSERT_NE(cart, nullptr);
  // Raised in the controller's place: a purchase raises both at once and
  // writes the store, and each is checked here on its own.
  struct Case {
    const char* model;
    const decltype(UpgradeController::ShovelPowerUpgrated)& power;
    const decltype(UpgradeController::ShovelCountIncreased)& count;
    engine::Transform* bumped;
  };
  const Case cases[] = {
      {"Shovel_", UpgradeController::ShovelPowerUpgrated, UpgradeController::ShovelCountIncreased, shovel},
      {"Cart_", UpgradeController::CartPowerUpgrated, UpgradeController::CartCountIncreased, cart->GetTransform()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    engine::EventTestAccess::Raise(c.power, 2);
    // After a raise with 2, only the model ending in 2 may be found; finding 1 or 3 means a model
    // was not swapped out.
    for (int level = 1; level <= 3; ++level)
      EXPECT_EQ(world->Find(c.model + std::to_string(level)) != nullptr, level == 2) << level;
    // Read before the count is raised, so the bump is measured against the resting scale.
    const engine::Vector3 scale = c.bumped->LocalScale();
    engine::EventTestAccess::Raise(c.count);
    Frames(30);
    EXPECT_NEAR(c.bumped->LocalScale().x, scale.x * 1.5f, 0.02f);
    // Makes 61 frames in all, one past the full second, so the tween has ended and the tighter
    // tolerance holds.
    Frames(31);
    EXPECT_NEAR(c.bumped->LocalScale().x, scale.x, 1e-3f);
  }
  EXPECT_EQ(ShovelController::Instance()->MaxItemCount, 6);
  engine::GameObject* model = world->Find("Cart_2");
  // One stack point per child of the new model, each parented to it, shows that none were kept
  // from the previous cart.
  ASSERT_EQ(cart->StackPoints.size(), static_cast<std::size_t>(model->GetTransform()->ChildCount()));
  for (const auto& point : cart->StackPoints) EXPECT_EQ(point->Parent(), model->GetTransform());
}
