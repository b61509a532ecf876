// The crossfade between levels and the confetti of a won level, on the
// manual clock with the real tween manager and particle systems.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "engine/ui/image.h"
#include "game/flow/confetti_behaviour.h"
#include "game/flow/crossfade_behaviour.h"

using namespace game;

namespace {

class CrossfadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetConsoleOutput(false);
    go = world.CreateGameObject("Crossfade");
    image = go->AddComponent<engine::Image>();
    image->SetColor({0, 0, 0, 1});
    fade = go->AddComponent<CrossfadeBehaviour>();
    fade->CrossfadeIn = 0.5f;
    fade->CrossfadeOut = 1.0f;
    engine::Time::SetTimeScale(0);  // fades run on real time
  }
  void TearDown() override {
    engine::Time::SetTimeScale(1);
    engine::Debug::SetConsoleOutput(true);
  }
  // Frames of 0.05 s until the flag is set; the real seconds it took.
  float SecondsUntil(const bool& flag) {
    float t = 0;
    for (int i = 0; i < 200 && !flag; ++i, t += 0.05f) world.Frame(0.05f);
    return t;
  }

  engine::World world;
  engine::GameObject* go = nullptr;
  engine::Image* image = nullptr;
  CrossfadeBehaviour* fade = nullptr;
};

}  // namespace

// A second world (a test beside its fixture, a viewer beside the game) has a
// crossfade of its own: it is not taken for a copy of the first world's and
// destroyed, and each world's Instance is its own.
TEST_F(CrossfadeTest, EachWorldKeepsItsOwnCrossfade) {
  std::optional<engine::World::CurrentScope> first(world);
  world.RunFrames(2);
  engine::World other;
  engine::GameObject* otherGo = other.CreateGameObject("Crossfade");
  otherGo->AddComponent<engine::Image>();
  auto* otherFade = otherGo->AddComponent<CrossfadeBehaviour>();
  other.RunFrames(2);
  world.RunFrames(2);
  EXPECT_FALSE(otherGo->IsPendingDestroy());
  EXPECT_FALSE(go->IsPendingDestroy());
  EXPECT_EQ(CrossfadeBehaviour::Instance(), fade);
  first.reset();
  engine::World::CurrentScope scope(other);
  EXPECT_EQ(CrossfadeBehaviour::Instance(), otherFade);
}

TEST_F(CrossfadeTest, CoversAndUncoversOnRealTime) {
  EXPECT_FALSE(go->ActiveSelf()) << "hidden until a transition begins";
  EXPECT_EQ(CrossfadeBehaviour::Instance(), fade);
  bool covered = false, uncovered = false;
  fade->BeginTransition([&] { covered = true; });
  EXPECT_TRUE(go->ActiveSelf());
  EXPECT_FLOAT_EQ(image->GetColor().a, 0);
  EXPECT_NEAR(SecondsUntil(covered), 0.5f, 0.051f);
  EXPECT_FLOAT_EQ(image->GetColor().a, 1);
  fade->EndTransition([&] { uncovered = true; });
  EXPECT_NEAR(SecondsUntil(uncovered), 1.0f, 0.051f);
  EXPECT_FLOAT_EQ(image->GetColor().a, 0);
  EXPECT_FALSE(go->ActiveSelf());
}

TEST_F(CrossfadeTest, EndTimeScalesWithThePresentCoverAndARunningFadeCompletesFirst) {
  image->SetColor({0, 0, 0, 0.5f});  // authored half cover
  bool covered = false, uncovered = false;
  int coverCalls = 0;
  fade->BeginTransition([&] {
    covered = true;
    ++coverCalls;
  });
  world.Frame(0.05f);
  // Ending mid-fade completes the cover first: its callback runs once, now.
  fade->EndTransition([&] { uncovered = true; });
  EXPECT_TRUE(covered);
  EXPECT_EQ(coverCalls, 1);
  EXPECT_NEAR(SecondsUntil(uncovered), 0.5f, 0.051f) << "CrossfadeOut x 0.5";
  world.RunFrames(30, 0.05f);
  EXPECT_EQ(coverCalls, 1);
}

TEST_F(CrossfadeTest, TheEndCanBeginFromTheCoverCallback) {
  // The game flow ends the transition from inside the cover's completion.
  bool uncovered = false;
  fade->BeginTransition([&] { fade->EndTransition([&] { uncovered = true; }); });
  EXPECT_NEAR(SecondsUntil(uncovered), 1.5f, 0.101f);
}

TEST(ConfettiTest, BatchesPlayAfterTheirDelaysThenLaunchEnds) {
  engine::Debug::SetConsoleOutput(false);
  engine::World world;
  auto* confetti = world.CreateGameObject("Confetti")->AddComponent<ConfettiBehaviour>();
  auto makeEffect = [&](const char* name) {
    auto* ps = world.CreateGameObject(name)->AddComponent<engine::ParticleSystem>();
    ps->settings.playOnAwake = false;
    ps->settings.bursts = {{0, 20}};
    ps->settings.startLifetimeMin = ps->settings.startLifetimeMax = 5;
    ps->Stop(true);  // it woke before its settings were made
    return ps;
  };
  auto* first = makeEffect("First");
  auto* second = makeEffect("Second");
  confetti->Batches() = {{{first}, 0.005f}, {{second}, 0.5f}};
  confetti->SetDelayAfterSequence(0.25f);
  int ends = 0;
  ConfettiBehaviour::LaunchEnd.Add([&] { ++ends; });
  EXPECT_TRUE(ConfettiBehaviour::SceneHasConfetti());

  ConfettiBehaviour::Launch();
  EXPECT_TRUE(first->IsPlaying()) << "a delay of 0.005 s does not wait";
  EXPECT_FALSE(second->IsPlaying());
  world.RunFrames(9, 0.05f);
  EXPECT_FALSE(second->IsPlaying());
  world.RunFrames(2, 0.05f);
  EXPECT_TRUE(second->IsPlaying());
  EXPECT_EQ(ends, 0);
  world.RunFrames(6, 0.05f);
  EXPECT_EQ(ends, 1);
  EXPECT_GT(first->ParticleCount(), 0);

  confetti->SetEnabled(false);
  EXPECT_FALSE(ConfettiBehaviour::SceneHasConfetti());
  engine::StaticEvents::ClearAll();
  engine::Debug::SetConsoleOutput(true);
}
