// The stand-ins belong to their world: what a test sets up before the boot
// goes to the world that boots, two worlds never share one, and a new world
// starts with one as new.
#include "sdks/ads/ads.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

namespace {

TEST(StandInTest, EachWorldHasItsOwnAndANewWorldStartsClean) {
  auto& before = sdk::Ads::Instance();
  before.SetAnswer(false, 0.5f);
  before.ShowRewardedVideo(nullptr);  // no world: recorded, never answered

  std::vector<bool> answers;
  {
    engine::World game(engine::World::ClockMode::Manual);
    engine::World::CurrentScope scope(game);
    auto& ads = sdk::Ads::Instance();
    EXPECT_NE(&ads, &before);
    EXPECT_EQ(ads.Calls().size(), 1u) << "the set-up before the boot went to the booting world";
    EXPECT_TRUE(before.Calls().empty());
    ASSERT_TRUE(ads.ShowRewardedVideo([&](bool watched) { answers.push_back(watched); }));

    engine::World viewer(engine::World::ClockMode::Manual);
    {
      engine::World::CurrentScope other(viewer);
      auto& own = sdk::Ads::Instance();
      EXPECT_NE(&own, &ads);
      EXPECT_TRUE(own.Calls().empty());
      own.SetAnswer(true, 0);
    }
    game.RunFor(1);
    EXPECT_EQ(answers, std::vector<bool>{false}) << "the game's answer, not the viewer's";
  }
  engine::World next(engine::World::ClockMode::Manual);
  engine::World::CurrentScope scope(next);
  auto& fresh = sdk::Ads::Instance();
  EXPECT_TRUE(fresh.Calls().empty());
  ASSERT_TRUE(fresh.ShowRewardedVideo([&](bool watched) { answers.push_back(watched); }));
  next.RunFor(1.5f);
  EXPECT_EQ(answers, (std::vector<bool>{false, true})) << "the default answer again";
}

}  // namespace
