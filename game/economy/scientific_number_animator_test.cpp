/*
 * Drives the animator with hand-fed frame times on a real label and checks the text, the value and
 * how often completions run. The cases go from plain counting to the interplay of counts: Dispose
 * in mid-count, a count replaced by another, a completion that starts the next one. The last two
 * take away the label or its activity, where the value must land without a coroutine.
 */
#include "game/economy/scientific_number_animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "game/economy/extensions.h"

namespace game {
namespace {

class ScientificNumberAnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override { label = world.CreateGameObject("Money")->AddComponent<TextLabel>(); }

  engine::World world;
  TextLabel* label = nullptr;
};

// One decimal instead of the default two, so 1250 reads "1.3k" and rounding shows up in the
// expected texts.
ScientificFloatFormatter Plain() {
  return [](const ScientificFloat& v) { return Extensions::Beautify(v, 1); };
}

TEST_F(ScientificNumberAnimatorTest, WritesTheValueOnConstructionAndFormatChange) {
  ScientificNumberAnimator animator(*label, ScientificFloat(1.5f, 3), nullptr);
  EXPECT_EQ(label->GetText(), "1.5k");
  animator.SetFormat([](const ScientificFloat& v) { return v.ToString(); });
  EXPECT_EQ(label->GetText(), "1.5E+3");
  // A null formatter selects DefaultFormatter again, and SetFormat rewrites the text without
  // waiting for a frame.
  animator.SetFormat(nullptr);
  EXPECT_EQ(label->GetText(), "1.5k");
}

TEST_F(ScientificNumberAnimatorTest, CountsOverTheGivenTimeAndCompletesOnce) {
  ScientificNumberAnimator animator(*label, ScientificFloat(1.0f, 3), Plain());
  std::vector<std::string> texts;
  int completed = 0;
  animator.UpdateValue(ScientificFloat(2.0f, 3), 1.0f, [&] { ++completed; });
  for (int frame = 0; frame < 4; ++frame) {
    EXPECT_EQ(completed, 0) << "frame " << frame;
    world.Frame(0.25f);
    texts.push_back(label->GetText());
  }
  // The difference of 1000 is spread over four quarter-second frames: 1250, 1500, 1750 and 2000,
  // each rounded to one decimal.
  EXPECT_EQ(texts, (std::vector<std::string>{"1.3k", "1.5k", "1.8k", "2k"}));
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(animator.GetValue() == ScientificFloat(2.0f, 3));
  world.RunFrames(10, 0.25f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(label->GetText(), "2k");
}

TEST_F(ScientificNumberAnimatorTest, LandsExactlyOnTheTargetAfterUnevenFrames) {
  ScientificNumberAnimator animator(*label, ScientificFloat(), Plain());
  const ScientificFloat initial = animator.GetValue();
  animator.UpdateValue(ScientificFloat(7.77f, 12), 0.5f, nullptr);
  // The sixth frame brings the elapsed time to 0.54 of 0.5 seconds, so the steps alone would add
  // 108% of the difference. Only the copy of the target's prefix and power in Finish makes the
  // value exact.
  world.RunFrames(7, 0.09f);
  EXPECT_FLOAT_EQ(animator.GetValue().Prefix(), 7.77f);
  EXPECT_EQ(animator.GetValue().Power(), 12);
  EXPECT_EQ(label->GetText(), "7.8t");
  EXPECT_FALSE(animator.GetValue().IsSameObject(initial));
}

TEST_F(ScientificNumberAnimatorTest, NoTimeCompletesAtOnce) {
  ScientificNumberAnimator animator(*label, ScientificFloat(1.0f, 3), Plain());
  int completed = 0;
  // With no time the loop in Count is skipped, and the completion has run before UpdateValue
  // returns.
  animator.UpdateValue(ScientificFloat(5.0f, 6), 0.0f, [&] { ++completed; });
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(label->GetText(), "5m");
}

TEST_F(ScientificNumberAnimatorTest, DisposeEarlyRunsTheCompletionOnceAndTheCountGoesOn) {
  auto animator = std::make_unique<ScientificNumberAnimator>(*label, ScientificFloat(1.0f, 3), Plain());
  int completed = 0;
  animator->UpdateValue(ScientificFloat(2.0f, 3), 1.0f, [&] { ++completed; });
  world.Frame(0.25f);
  // Dispose raises the event without touching the coroutine. The listener removes itself as it
  // runs, so neither the end of the count nor the second Dispose finds it again.
  animator->Dispose();
  EXPECT_EQ(completed, 1);
  world.RunFrames(8, 0.25f);
  EXPECT_EQ(completed, 1) << "the completion ran once";
  EXPECT_EQ(label->GetText(), "2k") << "the count reached its target";
  animator->Dispose();
  EXPECT_EQ(completed, 1);

  animator->UpdateValue(ScientificFloat(5.0f, 3), 1.0f, nullptr);
  world.Frame(0.25f);
  const std::string shown = label->GetText();
  animator.reset();  // a count ends with its animator
  world.RunFrames(8, 0.25f);
  EXPECT_EQ(label->GetText(), shown);
}

TEST_F(ScientificNumberAnimatorTest, ASupersededCountCompletesWithTheNextOne) {
  ScientificNumberAnimator animator(*label, ScientificFloat(1.0f, 3), Plain());
  int first = 0, second = 0;
  animator.UpdateValue(ScientificFloat(2.0f, 3), 1.0f, [&] { ++first; });
  world.Frame(0.25f);
  // Starts from the 1250 reached so far and heads for 4000. The first completion stays registered
  // when its count is stopped, so the Finish of this second count runs both.
  animator.UpdateValue(ScientificFloat(4.0f, 3), 0.5f, [&] { ++second; });
  world.RunFrames(1, 0.25f);
  EXPECT_EQ(first + second, 0);
  world.RunFrames(6, 0.25f);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(label->GetText(), "4k");
}

TEST_F(ScientificNumberAnimatorTest, ACompletionMayStartTheNextCount) {
  ScientificNumberAnimator animator(*label, ScientificFloat(1.0f, 3), Plain());
  int completed = 0;
  animator.UpdateValue(ScientificFloat(2.0f, 3), 0.5f, [&] {
    ++completed;
    animator.UpdateValue(ScientificFloat(3.0f, 3), 0.5f, [&] { ++completed; });
  });
  // Two frames use up the 0.5 seconds; the completion then starts the chained count from inside
  // the event, and that count's own completion has to wait for a later Raise.
  world.RunFrames(2, 0.25f);
  EXPECT_EQ(completed, 1);
  // The chained count is the running one: a newer call stops it.
  animator.UpdateValue(ScientificFloat(9.0f, 3), 0.5f, nullptr);
  world.RunFrames(4, 0.25f);
  // The second completion belongs to the chained count that was stopped; it was still pending and
  // runs when the count to 9000 ends.
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(label->GetText(), "9k");
}

TEST_F(ScientificNumberAnimatorTest, DestroyedLabelEndsTheCountSafely) {
  ScientificNumberAnimator animator(*label, ScientificFloat(1.0f, 3), Plain());
  int completed = 0;
  animator.UpdateValue(ScientificFloat(2.0f, 3), 1.0f, [&] { ++completed; });
  world.Frame(0.25f);
  // The coroutine goes with its label and never reaches Finish, so the completion stays pending
  // until the next UpdateValue sees the empty behaviour pointer and finishes directly.
  engine::Object::Destroy(label->GetGameObject());
  world.RunFrames(8, 0.25f);
  EXPECT_EQ(completed, 0);
  animator.UpdateValue(ScientificFloat(3.0f, 3), 1.0f, nullptr);
  EXPECT_EQ(completed, 1);  // lands at once, with the pending completion
  animator.Dispose();
  EXPECT_EQ(completed, 1);
}

TEST_F(ScientificNumberAnimatorTest, InactiveLabelLandsAtOnce) {
  engine::LogCapture log;
  engine::Debug::SetConsoleOutput(false);
  label->GetGameObject()->SetActive(false);
  ScientificNumberAnimator animator(*label, ScientificFloat(1.0f, 3), Plain());
  int completed = 0;
  // The inactive label refuses the coroutine and the handle comes back empty, which sends
  // UpdateValue straight to Finish.
  animator.UpdateValue(ScientificFloat(2.0f, 3), 1.0f, [&] { ++completed; });
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(label->GetText(), "2k");
  engine::Debug::SetConsoleOutput(true);
}

}  // namespace
}  // namespace game
