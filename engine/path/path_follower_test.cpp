/*
 * Runs PathFollower inside a World stepped by fixed frames of a sixtieth of a second, so distances
 * follow from speed and frame count. Build lays a small level from JSON, with a track, a runner
 * and a listener wired to the follower's event through data, and keeps pointers to the parts the
 * tests inspect. The last test adds the component in code instead, which leaves it without a path.
 */
#include "engine/path/path_follower.h"
#include "engine/path/path_test_support.h"

#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/path/path_components.h"

using namespace engine;

namespace {

// What a level's runner does with the end of the track.
class EndListener : public Behaviour {
 public:
  int ends = 0;
  // Stays -1 until an event arrives with the follower set; a distance clamped to the path is never
  // negative.
  float distanceSeen = -1;
  PathFollower* follower = nullptr;
  void OnEndReached() {
    ++ends;
    if (follower) distanceSeen = follower->Distance();
  }
  // The name has to match the "method" given in Build's JSON.
  static void Reflect(TypeInfo<EndListener>& t) { t.Method("OnEndReached", &EndListener::OnEndReached); }
};

using engine::testing_support::ExpectNear;

class PathFollowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Build's JSON names these types, so they are registered before a test body runs.
    RegisterPathComponents();
    ComponentRegistry::Register<EndListener>();
    Debug::SetConsoleOutput(false);
  }
  void TearDown() override { Debug::SetConsoleOutput(true); }

  // A level with a track and a runner on it, as scene data lays them.
  GameObject* Build(const std::string& points, const std::string& follower) {
    // Both arguments are JSON text spliced in: points is a whole array, while follower is a run of
    // extra fields that must begin with a comma, as it continues the PathFollower object.
    Json root = Json::parse(R"({"name": "Level", "children": [
      {"name": "Track", "id": "track", "components": [{"type": "SplinePath", "points": )" + points + R"(}]},
      {"name": "Runner", "id": "runner", "components": [
        {"type": "EndListener", "id": "listener"},
        {"type": "PathFollower", "path": "#track", "onEndReached": [{"target": "#listener", "method": "OnEndReached"}])" +
                            follower + R"(}]}]})");
    GameObject* level = Resources::InstantiateJson(root, "Levels/Test.json", nullptr, &world);
    runner = level->GetTransform()->Find("Runner")->GetGameObject();
    follower_ = runner->GetComponent<PathFollower>();
    listener = runner->GetComponent<EndListener>();
    // Set in code because EndListener reflects no field for it.
    listener->follower = follower_;
    return level;
  }

  World world;
  // These refer to the latest Build, which one test calls three times in the same world.
  GameObject* runner = nullptr;
  PathFollower* follower_ = nullptr;
  EndListener* listener = nullptr;
};

TEST_F(PathFollowerTest, RunsAtItsSpeedAlongTheCurveFacingAlongIt) {
  Build("[[0, 0, 0], [0, 0, 10], [10, 0, 20], [10, 0, 60]]", R"(, "speed": 8)");
  world.RunFrames(1, 1.0f / 60);  // Start places it
  // Read after the first frame, which already moves the runner, so that the difference covers just
  // the 120 frames below: 2 s * 8 = 16.
  float start = follower_->Distance();
  world.RunFrames(120, 1.0f / 60);
  EXPECT_NEAR(follower_->Distance() - start, 16, 1e-2f) << "two seconds at 8 units per second";
  const SplinePath* path = follower_->Path();
  ExpectNear(runner->GetTransform()->Position(), path->PositionAt(follower_->Distance()));
  // A dot product of 0.999 allows about 2.6 degrees between the two directions.
  EXPECT_GT(Vector3::Dot(runner->GetTransform()->Forward(), path->TangentAt(follower_->Distance())), 0.999f);
  EXPECT_GT(runner->GetTransform()->Position().x, 1.0f) << "it took the bend";

  // Speed is a plain value: the game tweens it, and 0 stops the runner.
  follower_->SetSpeed(0);
  Vector3 standing = runner->GetTransform()->Position();
  world.RunFrames(30, 1.0f / 60);
  // Exact equality holds because a zero step returns without placing the runner while the path's
  // transform is unchanged.
  EXPECT_EQ(runner->GetTransform()->Position(), standing);
  EXPECT_EQ(listener->ends, 0);
}

TEST_F(PathFollowerTest, DistanceIsReadableAndSettableAndPlacesAtOnce) {
  GameObject* level = Build("[[0, 0, 0], [0, 0, 50]]", R"(, "distance": 20)");
  world.RunFrames(1, 1.0f / 60);
  ExpectNear(runner->GetTransform()->Position(), {0, 0, 20});
  follower_->SetDistance(42);
  ExpectNear(runner->GetTransform()->Position(), {0, 0, 42});
  EXPECT_EQ(follower_->Distance(), 42);
  follower_->SetDistance(80);
  // The length is a sum of 32 sampled chords, so it may miss 50 by a rounding error; the lower
  // clamp below gives exactly 0.
  EXPECT_NEAR(follower_->Distance(), 50, 1e-3f) << "clamped to the path";
  follower_->SetDistance(-3);
  EXPECT_EQ(follower_->Distance(), 0);

  // A turned level carries its track (and whatever stands on it) along.
  follower_->SetDistance(10);
  // A quarter turn about y takes +z to +x, so the point 10 along the track moves from (0, 0, 10)
  // to (10, 0, 0). The speed is 0 here, so this covers the re-placing of a standing follower.
  level->GetTransform()->SetEulerAngles({0, 90, 0});
  world.RunFrames(1, 1.0f / 60);
  ExpectNear(runner->GetTransform()->Position(), {10, 0, 0});
  ExpectNear(runner->GetTransform()->Forward(), {1, 0, 0});
}

TEST_F(PathFollowerTest, TheEndRaisesTheDataWiredCallOnceAndStops) {
  Build("[[0, 0, 0], [0, 0, 3]]", R"(, "speed": 6)");
  int codeListeners = 0;
  follower_->OnEndReached().AddListener([&] { ++codeListeners; });
  // Three units at 6 per second take half a second, so about half of these frames are spent parked
  // at the end.
  world.RunFrames(60, 1.0f / 60);
  EXPECT_EQ(listener->ends, 1) << "raised on arriving, not on every frame at the end";
  EXPECT_EQ(codeListeners, 1);
  EXPECT_NEAR(listener->distanceSeen, 3, 1e-3f) << "handlers see the runner at the end";
  ExpectNear(runner->GetTransform()->Position(), {0, 0, 3});

  // Sent back, it arrives again.
  follower_->SetDistance(1);
  world.RunFrames(60, 1.0f / 60);
  EXPECT_EQ(listener->ends, 2);
}

TEST_F(PathFollowerTest, LoopModeGoesRoundRaisingTheEndEachLap) {
  Build("[[0, 0, 0], [0, 0, 4]]", R"(, "speed": 4, "endMode": "Loop")");
  world.RunFrames(1, 1.0f / 60);
  world.RunFrames(150, 1.0f / 60);  // 2.5 s at 4 units/s: 10 units, two and a half laps
  EXPECT_EQ(listener->ends, 2);
  // The first frame counts too: 151 frames of 4/60 make about 10.07 units, which is two laps of 4
  // and 2.07 over.
  EXPECT_NEAR(follower_->Distance(), 2 + 4.0f / 60, 0.05f);
}

TEST_F(PathFollowerTest, APathOfFewerThanTwoPointsIsOneErrorAndTheRunnerStaysPut) {
  // The last case has two points, but they coincide and are merged into one.
  for (const char* points : {"[]", "[[0, 0, 5]]", "[[1, 0, 1], [1, 0, 1]]"}) {
    SCOPED_TRACE(points);
    LogCapture log;
    Build(points, R"(, "speed": 8, "distance": 3)");
    // Away from the origin and from the listed points, so that any placing by the follower would
    // show.
    runner->GetTransform()->SetPosition({7, 0, 7});
    world.RunFrames(60, 1.0f / 60);
    // Levels from earlier rounds are not removed here, but their paths have already reported, so
    // this round's capture holds just the new one.
    ASSERT_EQ(log.OfType(LogType::Error).size(), 1u);
    EXPECT_TRUE(log.Contains(LogType::Error, "SplinePath on 'Level/Track'"));
    EXPECT_TRUE(log.Contains(LogType::Error, "at least two"));
    EXPECT_EQ(runner->GetTransform()->Position(), Vector3(7, 0, 7));
    EXPECT_EQ(follower_->Length(), 0);
    EXPECT_EQ(listener->ends, 0);
    follower_->SetDistance(10);  // no crash, nowhere to go
    EXPECT_EQ(follower_->Distance(), 0);
  }
}

TEST_F(PathFollowerTest, AFollowerWithoutAPathSaysSoOnce) {
  LogCapture log;
  GameObject* go = world.CreateGameObject("Tree");
  auto* f = go->AddComponent<PathFollower>();
  f->SetSpeed(3);
  // Several frames, so that a report repeated by each update would be counted.
  world.RunFrames(10, 1.0f / 60);
  ASSERT_EQ(log.OfType(LogType::Error).size(), 1u);
  EXPECT_TRUE(log.Contains(LogType::Error, "PathFollower on 'Tree': no path"));
  EXPECT_EQ(go->GetTransform()->Position(), Vector3::Zero());
}

}  // namespace
