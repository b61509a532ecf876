/*
 * Tests ParticleSystem both through a World's frames, where Update advances it by game time, and
 * through direct calls to Emit and Simulate. The fixture gives its system a fixed seed and a
 * one-second lifetime, so counts can be worked out from frames and rates. The cases cover bursts,
 * looping, stopping, hiding, the particle cap, motion, changes over life, repeatable randomness
 * and extreme settings.
 */
#include "engine/render/particle_system.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

class ParticleSystemTest : public ::testing::Test {
 protected:
  ParticleSystem* Make(bool playOnAwake = false) {
    GameObject* go = world.CreateGameObject("Particles");
    {
      // The settings are filled in before the batch ends, because OnEnable reads playOnAwake,
      // which is true by default.
      World::AwakeBatch batch(world);
      ps = go->AddComponent<ParticleSystem>();
      ps->settings.playOnAwake = playOnAwake;
      ps->settings.startLifetimeMin = ps->settings.startLifetimeMax = 1;
      // Any seed but 0 repeats; 0 would take one from a counter shared by all systems.
      ps->settings.randomSeed = 42;
    }
    return ps;
  }
  World world;
  ParticleSystem* ps = nullptr;
};

TEST_F(ParticleSystemTest, BurstsComeOutAtTheirTimesAndDieAfterTheirLifetime) {
  Make();
  // Listed out of order on purpose: Play sorts the bursts by time, as Simulate walks them with a
  // single index.
  ps->settings.bursts = {{0.5f, 5}, {0, 10}};
  ps->Play();
  EXPECT_TRUE(ps->IsPlaying());
  EXPECT_EQ(ps->ParticleCount(), 10) << "a burst at time 0 shows at once";
  world.RunFrames(30, 1.0f / 60);  // 0.5 s
  EXPECT_EQ(ps->ParticleCount(), 15);
  // 61 frames in all, about 1.02 s: one frame of slack past the first burst's lifetime and the
  // cycle's end. The later five are only half a second old.
  world.RunFrames(31, 1.0f / 60);
  EXPECT_EQ(ps->ParticleCount(), 5) << "the first burst lived its second";
  EXPECT_FALSE(ps->IsPlaying()) << "a one-shot system stops after its duration";
  EXPECT_TRUE(ps->IsAlive());
  world.RunFrames(31, 1.0f / 60);
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleSystemTest, PlayOnAwakeStartsEachTimeTheObjectIsShown) {
  GameObject* go = world.CreateGameObject("P");
  // Added without a batch, so it starts with default settings and no bursts; the burst set below
  // needs its own Play.
  auto* auto_ = go->AddComponent<ParticleSystem>();
  EXPECT_TRUE(auto_->IsPlaying());
  auto_->settings.bursts = {{0, 5}};
  auto_->Play();
  world.RunFrames(90, 1.0f / 60);
  EXPECT_FALSE(auto_->IsPlaying()) << "a one-shot cycle ended";
  go->SetActive(false);
  EXPECT_EQ(auto_->ParticleCount(), 0) << "hidden: nothing is left to reappear later";
  go->SetActive(true);
  EXPECT_TRUE(auto_->IsPlaying());
  EXPECT_EQ(auto_->ParticleCount(), 5) << "shown again: the burst comes out again";

  Make(false);
  // Looping never ends by itself, so only the hiding can have stopped it.
  ps->settings.looping = true;
  ps->Play();
  ps->GetGameObject()->SetActive(false);
  ps->GetGameObject()->SetActive(true);
  EXPECT_FALSE(ps->IsPlaying()) << "without playOnAwake, hiding stops it for good";
}

TEST_F(ParticleSystemTest, ShapeRadiusSpreadsTheStartInsideABall) {
  Make();
  ps->GetTransform()->SetPosition({1, 2, 3});
  ps->Emit(5);
  // With a radius of 0 no offset is drawn, and nothing has been simulated, so exact equality
  // holds.
  for (const auto& p : ps->Particles()) EXPECT_EQ(p.position, Vector3(1, 2, 3));
  ps->Clear();
  ps->settings.shapeRadius = 0.5f;
  ps->Emit(200);
  float farthest = 0;
  Vector3 mean;
  for (const auto& p : ps->Particles()) {
    farthest = std::max(farthest, Vector3::Distance(p.position, {1, 2, 3}));
    mean += p.position / 200.0f;
  }
  EXPECT_LE(farthest, 0.5f + 1e-5f);
  // The cube root spreads points evenly by volume, so about 0.8³ = 51% lie within 0.4 of the
  // centre; 200 points all falling there is out of the question.
  EXPECT_GT(farthest, 0.4f);
  EXPECT_LT(Vector3::Distance(mean, {1, 2, 3}), 0.1f);
}

TEST_F(ParticleSystemTest, RateEmitsOverTimeAndLoopingRepeatsBursts) {
  Make();
  ps->settings.looping = true;
  ps->settings.duration = 1;
  ps->settings.rateOverTime = 20;
  // Lifetimes longer than the run make the live count equal the number emitted.
  ps->settings.startLifetimeMin = ps->settings.startLifetimeMax = 10;
  ps->settings.bursts = {{0, 3}};
  ps->Play();
  world.RunFrames(126, 1.0f / 60);  // 2.1 s: 42 by rate, a burst at 0, 1 and 2 s
  // Each frame owes a third of a particle, and the fraction is carried over, so rounding may leave
  // the last one still unpaid.
  EXPECT_NEAR(ps->ParticleCount(), 42 + 9, 1);
  EXPECT_TRUE(ps->IsPlaying());
}

TEST_F(ParticleSystemTest, StopKeepsLiveParticlesUnlessCleared) {
  Make();
  ps->settings.rateOverTime = 60;
  ps->settings.looping = true;
  ps->Play();
  world.RunFrames(30, 1.0f / 60);
  int count = ps->ParticleCount();
  EXPECT_GT(count, 20);
  ps->Stop();
  // 40 frames are about 0.67 s, still within the first particle's lifetime, so some must remain.
  world.RunFrames(10, 1.0f / 60);
  EXPECT_LE(ps->ParticleCount(), count) << "no more are emitted";
  EXPECT_GT(ps->ParticleCount(), 0) << "those out live on";
  ps->Clear();
  EXPECT_EQ(ps->ParticleCount(), 0);
  ps->Play();
  world.RunFrames(10, 1.0f / 60);
  ps->Stop(true);
  EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST_F(ParticleSystemTest, MaxParticlesCapsEmission) {
  Make();
  ps->settings.maxParticles = 25;
  // Emit works without Play, and the cap applies to it just the same.
  ps->Emit(100);
  EXPECT_EQ(ps->ParticleCount(), 25);
}

TEST_F(ParticleSystemTest, SpeedSpreadAndGravityMoveParticles) {
  Make();
  ps->GetTransform()->SetEulerAngles({-90, 0, 0});  // +z turned to point up
  ps->settings.startSpeedMin = ps->settings.startSpeedMax = 10;
  ps->settings.spreadAngle = 20;
  ps->settings.gravityModifier = 1;
  ps->Emit(50);
  for (const auto& p : ps->Particles()) {
    float cosAngle = Vector3::Dot(p.velocity.Normalized(), Vector3::Up());
    EXPECT_GE(cosAngle, std::cos(20 * Mathf::Deg2Rad) - 1e-4f);
    // Checked before Simulate, while gravity has not yet changed the speed.
    EXPECT_NEAR(p.velocity.Magnitude(), 10, 1e-3f);
  }
  // Moves the particles although the system is not playing. Velocity is updated before position:
  // the slowest climb is 10 cos 20° - 4.905 = 4.49, so y is at least about 2.25.
  ps->Simulate(0.5f);
  for (const auto& p : ps->Particles()) {
    EXPECT_GT(p.position.y, 0);
    EXPECT_LT(p.velocity.y, 10 - 9.81f * 0.5f + 1e-3f) << "gravity slows the climb";
  }
}

TEST_F(ParticleSystemTest, SizeAndColourFollowTheLife) {
  Make();
  ps->settings.startSizeMin = ps->settings.startSizeMax = 2;
  ps->settings.sizeOverLifeStart = 1;
  ps->settings.sizeOverLifeEnd = 0;
  ps->settings.startColorA = ps->settings.startColorB = Color::Red();
  ps->settings.colorOverLifeEnd = {1, 1, 1, 0};
  ps->Emit(1);
  ps->Simulate(0.25f);
  const auto& p = ps->Particles().front();
  // A quarter through its life the multiplier is 0.75, giving 2 x 0.75 = 1.5. Alpha falls alike,
  // while red is multiplied by 1 throughout.
  EXPECT_NEAR(ps->CurrentSize(p), 1.5f, 1e-4f);
  EXPECT_NEAR(ps->CurrentColor(p).a, 0.75f, 1e-4f);
  EXPECT_EQ(ps->CurrentColor(p).r, 1.0f);
}

TEST_F(ParticleSystemTest, RunsOnGameTime) {
  Make();
  ps->settings.bursts = {{0, 4}};
  ps->Play();
  Time::SetTimeScale(0);
  world.RunFrames(120, 1.0f / 60);
  EXPECT_EQ(ps->ParticleCount(), 4) << "paused game time: nothing ages";
  // The time scale is global, so it is put back for the tests that follow.
  Time::SetTimeScale(1);
}

TEST_F(ParticleSystemTest, OwnRandomStreamIsRepeatableBySeed) {
  Make();
  ps->settings.spreadAngle = 90;
  ps->Emit(3);
  auto first = ps->Particles();
  GameObject* go = world.CreateGameObject("Twin");
  ParticleSystem* twin;
  {
    World::AwakeBatch batch(world);
    twin = go->AddComponent<ParticleSystem>();
    twin->settings = ps->settings;
  }
  // The stream is seeded at its first draw, and the copied settings keep the twin from playing on
  // waking, so both systems start from the same number.
  twin->Emit(3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(twin->Particles()[i].velocity, first[i].velocity);
}

}  // namespace

TEST_F(ParticleSystemTest, AbsurdRatesAndBurstsFillTheSystemAndNoMore) {
  // Rates and counts come from data: none may overflow or loop for long.
  struct Case {
    const char* what;
    float rate;
    int burst;
  };
  const Case cases[] = {
      {"a rate of 1e12 a second", 1e12f, 0},
      {"the largest float", std::numeric_limits<float>::max(), 0},
      {"an infinite rate", std::numeric_limits<float>::infinity(), 0},
      {"a burst of two billion", 0, 2000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* go = world.CreateGameObject("Absurd");
    // This local hides the fixture's ps; Make is not used here.
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->settings.maxParticles = 300;
    ps->settings.looping = true;
    ps->settings.rateOverTime = c.rate;
    if (c.burst) ps->settings.bursts.push_back({0, c.burst});
    // Play simulates a step of 0, and infinity times 0 is NaN. The clamp is written as !(debt <=
    // most) so that NaN also becomes the cap of 300.
    ps->Play();
    for (int i = 0; i < 3; ++i) ps->Simulate(1.0f / 60);
    // Three frames are far shorter than the default one-second lifetime, so no particle has died
    // and the system is exactly full.
    EXPECT_EQ(ps->ParticleCount(), 300);
    world.DestroyImmediate(go);
  }
}
