// The in-game panel's upgrade area and the game-over panel, in both its
// layouts and with coins in flight, through the real renderer, offscreen,
// checked by pixels.
// DH_UI_SHOTS=<folder> keeps the screenshots.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/render_test_support.h"
#include "engine/ui/ui_test_support.h"
#include "engine/render/ui_draw_list.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/window/window.h"
#include "game/leaderboard/leaderboard_table_element.h"
#include "game/screens/in_game_panel.h"
#include "game/screens/moving_coin_animator.h"
#include "game/screens/screens_test_support.h"

namespace game {
namespace {

using engine::testing::ScreenRect;
using engine::testing_support::OffscreenContext;
using engine::testing_support::Str;
constexpr int kWidth = 540, kHeight = 1170;

// Draws a built screen offscreen and judges it by the colour of single pixels. The tests run
// frames, call Render and then sample, in that order. Sample points come from the objects' screen
// rectangles, so they follow the layout.
class ScreensRenderTest : public testing::ScreensTest {
 protected:
  void SetUp() override {
    ctx = &OffscreenContext::Get(kWidth, kHeight);
    // Without a renderer the test counts as skipped, not as failed, and its body does not run.
    if (!ctx->renderer) GTEST_SKIP() << ctx->failure;
    ScreensTest::SetUp();
    // Cleared here and again in TearDown, so that no draws left by another test get into the
    // picture.
    world.Get<engine::UiDrawList>().Clear();
    // The canvas takes the window's own size, so that rectangles and pixels share one scale.
    Canvas(ctx->window->Width(), ctx->window->Height());
    SkyBackdrop();
  }
  void TearDown() override {
    world.Get<engine::UiDrawList>().Clear();
    ScreensTest::TearDown();
  }

  void Render(const std::string& shot) { ctx->Render(world, shot); }
  engine::Color Pixel(float x, float y) const { return ctx->Pixel(x, y); }
  // Samples the middle column at the share fy of the height, counted from the bottom. Values off
  // 0.5 keep clear of a label or icon in the middle.
  engine::Color Centre(engine::GameObject* go, float fy = 0.5f) const {
    engine::Rect r = ScreenRect(go);
    return Pixel(r.x + r.width / 2, r.y + r.height * fy);
  }
  // The coin's gold, its light star included.
  static bool Gold(engine::Color c) { return c.r > 0.85f && c.g > 0.5f && c.b < 0.6f; }
  // Near-white pixels on every fourth row of a label: its letters.
  int Ink(engine::GameObject* label) const {
    engine::Rect r = ScreenRect(label);
    // With three rows of four left out this is a rough count, good for telling whether something
    // is written but not what.
    int ink = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); y += 4)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
        engine::Color c = Pixel(static_cast<float>(x), static_cast<float>(y));
        if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) ++ink;
      }
    return ink;
  }

  OffscreenContext* ctx = nullptr;
};

TEST_F(ScreensRenderTest, TheInGamePanelShowsTheLevelMoneyAndUpgradeCards) {
  vtx::PlayerData::Instance().SetPlayerLevel(3);
  vtx::PlayerData::Instance().SetCurrencyAmount(48250);
  engine::GameObject* root = Build("Screens/InGamePanel");
  // Switched off so that OpenPanel starts from a closed panel.
  root->SetActive(false);
  root->GetComponent<InGamePanel>()->OpenPanel(
      std::make_shared<VertexNavigation::Models::PanelParams>(GameContentTypes::InGamePanel));
  world.RunFrames(3, 0.05f);
  Render("in_game_panel");

  EXPECT_GT(Ink(Find(root, "LevelText")), 10) << "the level number";
  EXPECT_GT(Ink(Find(Find(root, "CurrencyElement"), "Amount")), 10) << "the money";
  EXPECT_TRUE(Gold(Centre(Find(Find(root, "CurrencyElement"), "Coin")))) << Str(Centre(Find(root, "Coin")));
  for (const char* name : {"ShovelButton", "CartButton", "IncomeButton"}) {
    engine::GameObject* card = Find(root, name);
    // The card's purple face, just under its title.
    engine::Rect r = ScreenRect(card);
    engine::Color face = Pixel(r.x + r.width * 0.12f, r.y + r.height * 0.5f);
    // Purple has blue well above green; in a white or grey face the two would be about equal and
    // the check would fail.
    EXPECT_GT(face.b, face.g + 0.2f) << name << " face " << Str(face);
    // Rounded: the very corner shows the level behind, not the card.
    engine::Color corner = Pixel(r.x + 1, r.y + r.height - 2);
    // The sky behind is strong in blue and weak in red. Both limits are needed: white would pass
    // this one and fail the next.
    EXPECT_GT(corner.b, 0.85f) << name << " corner " << Str(corner);
    EXPECT_LT(corner.r, 0.65f) << name << " corner " << Str(corner);
    EXPECT_GT(Ink(Find(card, "Title")), 6) << name;
    EXPECT_GT(Ink(Find(card, "Amount")), 6) << name;
    // Read low in the pill, at a fifth of its height, to hit its green and not the figures.
    engine::Color price = Centre(Find(card, "Price"), 0.2f);
    EXPECT_GT(price.g, price.r + 0.2f) << name << " price pill " << Str(price);
  }
}

TEST_F(ScreensRenderTest, TheGameOverPanelFliesGoldCoinsTowardTheMoney) {
  vtx::PlayerData::Instance().SetPlayerLevel(5);
  vtx::PlayerData::Instance().SetCurrencyAmount(12000);
  // The table is turned off in the scene data before the panel is built, which leaves room for the
  // emoji checked below.
  engine::GameObject* root = Build("Screens/GameOverPanel", [](engine::Json& tree) {
    SetViewField(tree, "_isLeaderboardActive", false);
  });
  root->SetActive(false);
  auto* panel = root->GetComponent<GameOverPanel>();
  panel->OpenPanel(std::make_shared<GameOverPanelParams>(true, 1250, nullptr));
  // 14 frames of 0.05 s make 0.7 s, by which time the claim must be open.
  world.RunFrames(14, 0.05f);
  ASSERT_TRUE(panel->ClaimButton()->Interactable());
  Render("game_over_panel_open");
  EXPECT_GT(Ink(Find(root, "Message")), 10) << "the result";
  engine::Color claim = Centre(panel->ClaimButton()->GetGameObject(), 0.8f);
  EXPECT_GT(claim.g, claim.r + 0.2f) << "green claim button " << Str(claim);
  EXPECT_TRUE(Gold(Centre(Find(root, "Emoji"), 0.85f))) << "the emoji's face";

  panel->ClaimButton()->Press();
  // 26 frames are 1.3 s. Counted from the press, coin 0 cannot land before 1.75 s, so the coins
  // are still in the air.
  world.RunFrames(26, 0.05f);  // the burst is over, the coins are on their way
  Render("game_over_panel_coins");
  auto* coins = Find(root, "MovingCoins")->GetComponent<MovingCoinAnimator>();
  int gold = 0, flying = 0;
  for (const auto& coin : coins->Coins()) {
    if (!coin->ActiveSelf()) continue;
    ++flying;
    if (Gold(Centre(coin.Get(), 0.45f))) ++gold;
  }
  EXPECT_GE(flying, 5);
  // Two coins may miss the gold test where they overlap: with 10 in flight, 8 have to pass.
  EXPECT_GE(gold, flying - 2) << "coins drawn over one another still show gold";
}

TEST_F(ScreensRenderTest, TheAdLayoutShowsTheMultiplierBarTheVideoClaimAndTheReject) {
  vtx::PlayerData::Instance().SetIncomeFactor(3);
  engine::GameObject* root = Build("Screens/GameOverPanel", [](engine::Json& tree) {
    // Both fields are set before the build: no league table, and ads taken as available, which
    // selects the layout with the multiplier bar.
    SetViewField(tree, "_isLeaderboardActive", false);
    SetViewField(tree, "_adsAvailable", true);
  });
  root->SetActive(false);
  auto* panel = root->GetComponent<GameOverPanel>();
  panel->OpenPanel(std::make_shared<GameOverPanelParams>(false, 150, nullptr));
  // 60 frames of 0.05 s make 3 s.
  world.RunFrames(60, 0.05f);  // the reject button pops in last
  ASSERT_TRUE(panel->ClaimButton()->Interactable());
  Render("game_over_panel_ads");
  // The two layouts exclude each other, so the group for play without ads must be off.
  EXPECT_FALSE(Find(root, "NoAdGroup")->ActiveSelf());
  engine::Color claim = Centre(panel->ClaimButton()->GetGameObject(), 0.85f);
  EXPECT_GT(claim.g, claim.r + 0.2f) << "green claim button " << Str(claim);
  EXPECT_GT(Ink(Find(root, "Multiplied")), 6) << "the multiplied amount";
  EXPECT_GT(Ink(Find(Find(root, "AdClaimButton"), "Video")), 20) << "the video icon";
  EXPECT_GT(Ink(Find(Find(root, "RejectButton"), "Label")), 0) << "a light 'No, thanks'";
  // The middle field (x5) is gold, the outer ones blue, with dark labels.
  engine::Color mid = Centre(Find(root, "Field2"), 0.8f);
  EXPECT_TRUE(mid.r > 0.85f && mid.g > 0.6f && mid.b < 0.4f) << "x5 field " << Str(mid);
  engine::Color outer = Centre(Find(root, "Field0"), 0.8f);
  EXPECT_GT(outer.b, outer.r + 0.3f) << "x2 field " << Str(outer);
  // The arrow sits over the bar, within the sweep of the fields.
  engine::Rect arrow = ScreenRect(Find(root, "Gauge"));
  engine::Rect bar = ScreenRect(Find(root, "Bar"));
  EXPECT_GT(arrow.y, bar.y + bar.height * 0.5f);
  // The arrow is caught at some point of its sweep, so only its middle is held between the left
  // edge of the first field and the right edge of the last.
  EXPECT_GE(arrow.x + arrow.width / 2, ScreenRect(Find(root, "Field0")).x);
  EXPECT_LE(arrow.x + arrow.width / 2, ScreenRect(Find(root, "Field4")).x + ScreenRect(Find(root, "Field4")).width);
  engine::Color tip = Pixel(arrow.x + arrow.width / 2, arrow.y + arrow.height * 0.6f);
  // Pure white sums to 3, and 2.6 allows for slight shading. A gold such as 1, 0.8, 0.2 sums to 2
  // and fails.
  EXPECT_GT(tip.r + tip.g + tip.b, 2.6f) << "the arrow's white face " << Str(tip);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// Here the scene data stays as shipped, without SetViewField, so the league table takes the place
// of the emoji.
TEST_F(ScreensRenderTest, TheShippedGameOverPanelCarriesTheLeagueTable) {
  vtx::PlayerData::Instance().SetPlayerLevel(2);
  engine::GameObject* root = Build("Screens/GameOverPanel");
  root->SetActive(false);
  auto* panel = root->GetComponent<GameOverPanel>();
  panel->OpenPanel(std::make_shared<GameOverPanelParams>(true, 1250, nullptr));
  // Waits for the claim button and not for a fixed time, up to 200 frames or 10 s. If it never
  // opens, the assert below ends the test.
  for (int i = 0; i < 200 && !panel->ClaimButton()->Interactable(); ++i) world.Frame(0.05f);
  ASSERT_TRUE(panel->ClaimButton()->Interactable());
  Render("game_over_panel_league");
  EXPECT_FALSE(Find(root, "EmojiArea")->ActiveSelf());
  engine::GameObject* table = panel->GetLeaderboardTableElement()->GetGameObject();
  engine::Rect r = ScreenRect(table);
  // The table sits between the ribbon and the earned amount, clear of both.
  EXPECT_GT(r.y, ScreenRect(Find(root, "EarnedAmount")).y + ScreenRect(Find(root, "EarnedAmount")).height);
  // Screen y grows upwards, so this compares the table's top with the ribbon's lower edge; up to 4
  // pixels of overlap pass.
  EXPECT_LT(r.y + r.height, ScreenRect(Find(root, "Ribbon")).y + 4);
  // A tenth in from the left and 93 % of the way up lies in the table's header.
  engine::Color header = Pixel(r.x + r.width * 0.1f, r.y + r.height * 0.93f);
  EXPECT_GT(header.b, header.g + 0.2f) << "the table's purple panel " << Str(header);
}

}  // namespace
}  // namespace game
