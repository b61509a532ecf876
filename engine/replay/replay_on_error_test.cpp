/*
 * Runs a real recorder and world through short scripted touch sessions and checks which log lines
 * make a replay file. The first test also loads the file back and compares its touches with those
 * the frames took when recorded. The others cover a failed assertion, the time after the keeper
 * has gone, and a recorder that is playing rather than recording. The recorder is declared before
 * the keeper in each, since the keeper refers to it.
 */
#include "engine/replay/replay_on_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/replay/replay_recorder.h"

namespace {

std::vector<std::string> ReplaysIn(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  // The folder does not exist until something is saved; with an error code the iterator then comes
  // out as the end, so the list is empty instead of an exception thrown.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) files.push_back(entry.path().string());
  return files;
}

// A finger down and up every few frames, the frame's touches taken as the
// UI takes them; `after(i)` runs at the end of frame i.
std::vector<std::vector<engine::PointerInput::Event>> TouchFrames(engine::ReplayRecorder& recorder, int frames,
                                                                  const std::function<void(int)>& after) {
  engine::World world;
  engine::World::CurrentScope scope(world);
  std::vector<std::vector<engine::PointerInput::Event>> seen;
  for (int i = 0; i < frames; ++i) {
    // Downs land on whole pixels and ups half a pixel off (frame 1 at x 10, frame 2 at x 20.5), so
    // the recording holds both whole and exact places.
    if (i % 4 == 1) engine::PointerInput::Down(2, {10.0f * i, 50});
    if (i % 4 == 2) engine::PointerInput::Up(2, {10.0f * i + 0.5f, 50});
    float step = 1.0f / 60.0f;
    recorder.BeginFrame(world, step);
    world.Frame(step);
    // Taking the queue is where the recorder's tap sees the touches, or swaps in the recorded
    // ones, so it comes after the world's frame has been run.
    seen.push_back(engine::PointerInput::Take());
    after(i);
  }
  return seen;
}

class ReplayOnErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Debug::SetConsoleOutput(false); }
  void TearDown() override { engine::Debug::SetConsoleOutput(true); }
  engine::testing::TempDir dir;
  // Built from `dir`, so it has to stay declared after it.
  std::filesystem::path folder = dir.Path() / "replays";
};

TEST_F(ReplayOnErrorTest, TheFirstErrorSavesTheRunUpToItOnceAndItPlaysBack) {
  engine::ReplayRecorder recorder{engine::ReplayRecording{}};
  engine::ReplayOnError keeper(recorder, folder.string());
  engine::LogCapture log;
  auto recorded = TouchFrames(recorder, 30, [&](int i) {
    // A warning is no error; what follows the first error is not saved again,
    // whether an error or a failed assertion.
    if (i == 4) {
      engine::Debug::LogWarning("slow frame");
      EXPECT_TRUE(ReplaysIn(folder).empty());
    }
    if (i == 12) engine::Debug::LogError("the cart lost its wheels");
    if (i == 20) engine::Debug::LogException("and then this");
    if (i == 21) DH_ASSERT(i == 0);
  });
  const auto files = ReplaysIn(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(keeper.Saved(), files[0]);
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "saved: " + files[0]));

  engine::ReplayRecording saved;
  std::string error;
  ASSERT_TRUE(saved.Load(files[0], error)) << error;
  // The error comes at the end of frame i = 12, and counting from 0 that makes 13 frames begun.
  EXPECT_EQ(saved.frames, 13);
  engine::ReplayRecorder player = engine::ReplayRecorder::Playing(saved);
  ASSERT_EQ(player.Error(), "");
  // The same fingers are pushed again here, but playback empties each batch before adding the
  // recorded touches, so what is compared comes from the file.
  auto replayed = TouchFrames(player, 13, [](int) {});
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    ASSERT_EQ(replayed[i].size(), recorded[i].size());
    for (std::size_t k = 0; k < recorded[i].size(); ++k) {
      EXPECT_EQ(replayed[i][k].phase, recorded[i][k].phase);
      EXPECT_EQ(replayed[i][k].position.x, recorded[i][k].position.x);
    }
  }
}

TEST_F(ReplayOnErrorTest, AFailedAssertionSavesOneAndNothingIsSavedOnceTheKeeperHasGone) {
  engine::ReplayRecorder recorder{engine::ReplayRecording{}};
  engine::LogCapture log;
  {
    engine::ReplayOnError keeper(recorder, folder.string());
    // Fails at i = 1 only, the second of three frames.
    TouchFrames(recorder, 3, [](int i) { DH_ASSERT(i != 1); });
    EXPECT_EQ(ReplaysIn(folder).size(), 1u);
  }
  // The assertion names its condition and its place.
  ASSERT_EQ(log.OfType(engine::LogType::Exception).size(), 1u);
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "Assertion failed: i != 1 ("));
  EXPECT_TRUE(log.Contains("replay_on_error_test.cpp:"));
  // The keeper's destructor has cleared the hook, so this error reaches the log alone and the
  // count stays at one.
  engine::Debug::LogError("after the keeper");
  EXPECT_EQ(ReplaysIn(folder).size(), 1u);
}

// A replay being played keeps nothing of its own: an error in it says so
// once and writes no file.
TEST_F(ReplayOnErrorTest, AReplayBeingPlayedSavesNothing) {
  engine::ReplayRecording empty;
  engine::ReplayRecorder player = engine::ReplayRecorder::Playing(empty);
  engine::ReplayOnError keeper(player, folder.string());
  engine::LogCapture log;
  engine::Debug::LogError("one");
  engine::Debug::LogError("two");
  EXPECT_TRUE(ReplaysIn(folder).empty());
  EXPECT_TRUE(keeper.Saved().empty());
  // SaveSession refuses while playing, which gives the one warning; the second error finds the
  // keeper already fired and adds none.
  EXPECT_EQ(log.OfType(engine::LogType::Warning).size(), 1u);
}

}  // namespace
