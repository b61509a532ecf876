/*
 * These tests load the packed flag index through the resource system instead of building a table
 * by hand, so they check the data along with the lookup. Sprites are compared by pointer: one code
 * must give the same shared sprite each time, and the default flag is recognised by identity.
 * SetUp seeds the random generator, so the sampling tests start from the same state on each run.
 */
#include "game/leaderboard/country_flags_container.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/ui/ui_components.h"
#include "game/leaderboard/leaderboard_components.h"
#include "game/leaderboard/leaderboard_database.h"

namespace game {
namespace {

class CountryFlagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetConsoleOutput(false);
    engine::RegisterUiComponents();
    RegisterLeaderboardComponents();
    engine::Random::InitState(99);
    flags = engine::Resources::LoadAsset<CountryFlagsContainer>("Leaderboard/CountryFlags");
    ASSERT_NE(flags, nullptr);
  }
  void TearDown() override { engine::Debug::SetConsoleOutput(true); }

  // Whether the sprite's middle pixel in its atlas is opaque: a real picture.
  static bool Opaque(const engine::Sprite& s) {
    // The casts drop the fraction: a 16 by 11 flag at (0, 0) is sampled at pixel (8, 5).
    return s.texture->GetPixel(static_cast<int>(s.x + s.width / 2), static_cast<int>(s.y + s.height / 2)).a > 0.99f;
  }

  engine::World world;
  std::shared_ptr<CountryFlagsContainer> flags;
};

TEST_F(CountryFlagsTest, CodesOfAnyCaseFindTheirPackedFlag) {
  EXPECT_GT(flags->Flags().Count(), 200u);
  auto de = flags->GetFlag("de");
  ASSERT_NE(de, nullptr);
  EXPECT_EQ(flags->GetFlag("DE"), de);
  EXPECT_EQ(flags->GetFlag("De"), de);
  // Without this, the equal lookups above would also pass if each had fallen back to the default.
  EXPECT_NE(de, flags->DefaultFlag());
  EXPECT_NE(flags->GetFlag("fr"), de);
  EXPECT_EQ(de->width, 16);
  EXPECT_EQ(de->height, 11);
  EXPECT_TRUE(Opaque(*de));
  // The player's own flag lives under "row".
  auto player = flags->GetFlag("row");
  ASSERT_NE(player, nullptr);
  EXPECT_NE(player, flags->DefaultFlag());
  EXPECT_TRUE(Opaque(*player));
}

TEST_F(CountryFlagsTest, UnknownAndEmptyCodesGiveTheDefaultFlag) {
  struct Case {
    const char* code;
    bool error;
  };
  for (const Case& c : {Case{"zz", false}, Case{"nan", false}, Case{"", true}}) {
    // A fresh capture for each case keeps the empty code's error from counting for another code.
    engine::LogCapture log;
    EXPECT_EQ(flags->GetFlag(c.code), flags->DefaultFlag()) << c.code;
    EXPECT_EQ(log.Contains(engine::LogType::Error, "Country Code is NULL or EMPTY!!!"), c.error) << c.code;
  }
  EXPECT_TRUE(Opaque(*flags->DefaultFlag()));
  // An empty code is looked up as "NaN": a table that has it answers with it.
  auto nan = flags->GetFlag("de");
  // Stored as "nan", the same key that an empty code is looked up by.
  flags->SetFlag("NaN", nan);
  engine::LogCapture log;
  EXPECT_EQ(flags->GetFlag(""), nan);
  EXPECT_EQ(log.OfType(engine::LogType::Error).size(), 1u);
}

TEST_F(CountryFlagsTest, RandomCodesAreKeysOfTheTableAndSpreadOverIt) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    std::string code = flags->GetRandomCountryCode();
    ASSERT_TRUE(flags->Flags().ContainsKey(code)) << code;
    seen.insert(code);
  }
  // With 200 codes, 2000 draws average ten per code, and a given code is missed with a chance of
  // about 0.00005, so 90 percent leaves a wide margin.
  EXPECT_GT(seen.size(), flags->Flags().Count() * 9 / 10);
}

TEST_F(CountryFlagsTest, TheDatabaseNamesThePlayerYouAndCompetitorsFromTheList) {
  auto* database = world.CreateGameObject("Database")->AddComponent<LeaderboardDatabase>();
  database->SetFlagsContainer(flags);
  EXPECT_EQ(database->GetName(true), "YOU");
  EXPECT_EQ(database->GetFlag(true), flags->GetFlag("row"));
  std::set<std::string> names;
  for (int i = 0; i < 400; ++i) {
    std::string name = database->GetName(false);
    ASSERT_NE(std::find(LeaderboardDatabase::names.begin(), LeaderboardDatabase::names.end(), name),
              LeaderboardDatabase::names.end())
        << name;
    names.insert(name);
    auto flag = database->GetFlag(false);
    ASSERT_NE(flag, nullptr);
    EXPECT_NE(flag, flags->DefaultFlag());
  }
  // Holds when the 400 draws meet each name and the list has no duplicates, as the set would merge
  // them. A much longer list needs more draws.
  EXPECT_EQ(names.size(), LeaderboardDatabase::names.size());
}

TEST_F(CountryFlagsTest, AMissingIndexLogsOneErrorAndStillGivesADefaultFlag) {
  engine::LogCapture log;
  auto none = CountryFlagsContainer::Load("Leaderboard/NoSuchFlags");
  ASSERT_NE(none, nullptr);
  // Exactly one: Load returns after the reader's error without logging another of its own.
  EXPECT_EQ(log.OfType(engine::LogType::Error).size(), 1u);
  EXPECT_NE(none->GetFlag("de"), nullptr);
  EXPECT_EQ(none->GetFlag("de"), none->DefaultFlag());
  EXPECT_EQ(none->GetRandomCountryCode(), "NaN");
}

}  // namespace
}  // namespace game
