// The whole loop between runs, played headless on the manual clock through
// the real boot scene and levels: the bot runs each level; the test taps the
// game-over panel's claim button and an upgrade button through the event
// system, as a finger would, and follows the money, the player level and the
// stored picture from one level to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/scene_loader.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/navigation/nav.h"
#include "framework/stats/player_data.h"
#include "game/boot/game_test_support.h"
#include "game/cart/cart_behaviour.h"
#include "game/debug/bot_player.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/finish/end_game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/screens/game_content_types.h"
#include "game/screens/game_over_panel.h"

using namespace game;

namespace {

constexpr float kLoopDt = 1.0f / 30;
// Frames of 1/30 s: a level of the cycle is run well inside a minute.
constexpr int kLevelFrames = 60 * 30;

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::OpenGame(dir.File("prefs.sqlite")));
    ASSERT_TRUE(world = testing_support::BootOnManualClock());
    // The bot plays the runs; the panels are the test's to tap.
    bot = world->CreateGameObject("_Bot")->AddComponent<BotPlayer>(1e9f);
    InGameController::GameEnded.Add([this](bool won) { ended.push_back(won); });
  }
  void TearDown() override { testing_support::CloseGame(world); }

  bool FramesUntil(const std::function<bool()>& done, int limit = kLevelFrames) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      world->Frame(kLoopDt);
    }
    return done();
  }
  // A finger's tap in the middle of a button.
  void Tap(engine::Button* button) {
    engine::Rect r = static_cast<engine::RectTransform*>(button->GetTransform())->WorldRect();
    engine::Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
    engine::PointerInput::Down(1, centre);
    engine::PointerInput::Up(1, centre);
    world->Frame(kLoopDt);
  }
  GameOverPanel* OpenGameOverPanel() {
    auto* panels = VertexNavigation::Nav::Panel();
    return panels ? dynamic_cast<GameOverPanel*>(panels->ActiveView()) : nullptr;
  }
  static int Money() { return vtx::PlayerData::Instance().CurrencyAmount(); }
  static int Painted(const std::string& stored) {
    int n = 0;
    for (std::size_t i = 0; i < stored.size(); i += 3) n += stored[i] == '1';
    return n;
  }
  static std::string Stored() { return engine::PlayerPrefs::GetString(EndGameController::PiecesDataKey); }

  engine::testing::TempDir dir;
  std::unique_ptr<engine::World> world;
  BotPlayer* bot = nullptr;
  std::vector<bool> ended;
};

}  // namespace

TEST_F(LoopTest, ThreeLevelsPaidThroughTheClaimButtonAndAnUpgradeBoughtBetweenRuns) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("level " + std::to_string(round + 1));
    const int levelBefore = vtx::PlayerData::Instance().PlayerLevel();
    const std::string storedBefore = Stored();
    GameOverPanel* panel = nullptr;
    ASSERT_TRUE(FramesUntil([&] {
      panel = OpenGameOverPanel();
      return panel && panel->ClaimButton() && panel->ClaimButton()->Interactable();
    })) << "the run ends and its game-over panel is ready";
    // What the cart brought to the picture.
    int paintable = 0;
    for (ObstacleBehaviour* item : CartBehaviour::Instance()->ItemsOnCart)
      paintable += item->Item.ItemType != ItemType::Tech;
    const std::string shown = panel->EarnedAmountText()->GetText();
    ASSERT_EQ(shown.front(), '+') << shown;
    const int reward = std::stoi(shown.substr(1));
    const int before = Money();

    engine::Button* claim = panel->ClaimButton();
    Tap(claim);
    // The panel is on its way out while the coins fly: another tap where its
    // claim button was pays nothing more.
    world->RunFrames(10, kLoopDt);
    EXPECT_FALSE(claim->GetGameObject()->ActiveSelf());
    Tap(claim);
    ASSERT_TRUE(FramesUntil([&] { return ended.size() == static_cast<std::size_t>(round + 1); }, 5 * 30));
    const bool success = ended.back();
    EXPECT_EQ(Money(), before + reward) << "the shown reward is what was paid";
    EXPECT_EQ(vtx::PlayerData::Instance().PlayerLevel(), levelBefore + (success ? 1 : 0));
    if (success) {
      const int free = 30 - Painted(storedBefore);
      if (paintable <= free)
        EXPECT_EQ(Painted(Stored()), Painted(storedBefore) + paintable) << Stored();
      else
        EXPECT_EQ(Stored(), "") << "a full picture starts again";
      EXPECT_GT(paintable, 0) << "the bot brings gold or diamonds to the finish";
    } else {
      EXPECT_EQ(Stored(), storedBefore);
    }

    if (round == 0) {
      // Between runs: the next level's in-game panel offers the upgrades
      // until the first touch; the bot waits while the test buys one.
      bot->SetEnabled(false);
      engine::GameObject* income = nullptr;
      ASSERT_TRUE(FramesUntil([&] {
        income = world->Find("IncomeButton");
        // Once the crossfade has uncovered the new level.
        return income && income->ActiveInHierarchy() && !world->Find("Crossfade") &&
               VertexNavigation::Nav::Panel()->CompareActiveContentType(GameContentTypes::InGamePanel);
      }, 4 * 30)) << "the upgrade area shows once money is there";
      auto* level = income->GetTransform()->Find("Level")->GetGameObject()->GetComponent<engine::Text>();
      EXPECT_EQ(level->GetText(), "LEVEL 1");
      const int balance = Money();
      ASSERT_GT(balance, 5000);
      Tap(income->GetComponent<engine::Button>());
      EXPECT_EQ(Money(), balance - 5000) << "the first income factor costs 5000";
      EXPECT_EQ(level->GetText(), "LEVEL 2");
      EXPECT_EQ(vtx::PlayerData::Instance().IncomeFactor(), 2);
      bot->SetEnabled(true);
    }
  }
}
