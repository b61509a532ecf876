// The league table through the real renderer, offscreen, mid-move and at
// rest: the flags are pictures, the player's row stands out, and rows are cut
// at the frame's edge. DH_UI_SHOTS=<folder> keeps the screenshots.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/render_test_support.h"
#include "engine/ui/ui_test_support.h"
#include "engine/window/window.h"
#include "engine/render/ui_draw_list.h"
#include "engine/ui/image.h"
#include "game/leaderboard/leaderboard_test_support.h"

namespace game {
namespace {

using engine::testing_support::Near;
using engine::testing::ScreenRect;
using engine::testing_support::OffscreenContext;
using engine::testing_support::Str;
constexpr int kWidth = 540, kHeight = 720;

class LeaderboardRenderTest : public testing::LeaderboardTest {
 protected:
  void SetUp() override {
    ctx = &OffscreenContext::Get(kWidth, kHeight);
    if (!ctx->renderer) GTEST_SKIP() << ctx->failure;
    LeaderboardTest::SetUp();
    world.Get<engine::UiDrawList>().Clear();
    // A backdrop behind the panel, as the game-over panel's dimmed level would be.
    engine::GameObject* backdrop = world.CreateGameObject("Backdrop");
    auto* image = backdrop->AddComponent<engine::Image>();
    image->SetColor({0.55f, 0.78f, 0.95f, 1});
    auto* rt = engine::RectTransform::Ensure(backdrop);
    ASSERT_NE(BuildTable(kWidth, kHeight, 1.5f), nullptr);
    rt->SetParent(table->GetTransform()->Parent(), false);
    rt->SetAsFirstSibling();
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    engine::Screen::SetSize(ctx->window->Width(), ctx->window->Height());
  }
  void TearDown() override {
    world.Get<engine::UiDrawList>().Clear();
    LeaderboardTest::TearDown();
  }

  void Render(const std::string& shot) { ctx->Render(world, shot); }
  engine::Color Pixel(float x, float y) const { return ctx->Pixel(x, y); }
  // Distinct colours inside a rectangle: a flag is a picture, not a fill.
  int Colours(const engine::Rect& r) const {
    std::vector<engine::Color> seen;
    for (int y = static_cast<int>(r.y) + 2; y < static_cast<int>(r.y + r.height) - 2; ++y)
      for (int x = static_cast<int>(r.x) + 2; x < static_cast<int>(r.x + r.width) - 2; ++x) {
        engine::Color c = ctx->window->PixelAt(x, y);
        bool known = false;
        for (const auto& s : seen) known = known || Near(s, c, 0.08f);
        if (!known) seen.push_back(c);
      }
    return static_cast<int>(seen.size());
  }

  // The rows and the player's highlight, checked the same way mid-move and
  // at rest.
  void ExpectTableDrawn() {
    LeaderboardCompetitorElement* player = frame->PlayerElement();
    engine::Rect playerRow = ScreenRect(player);
    // Just inside the row's left edge, halfway up: the frame's highlight
    // colour, not a competitor row's white.
    engine::Color edge = Pixel(playerRow.x + 4 * 1.5f, playerRow.y + playerRow.height / 2);
    EXPECT_FALSE(Near(edge, engine::Color::White(), 0.1f)) << "player's row edge " << Str(edge);
    EXPECT_LT(edge.b, 0.8f) << "a gold or teal highlight: " << Str(edge);
    for (const auto& e : frame->CompetitorElements()) {
      if (e.Get() == player) continue;
      engine::Rect row = ScreenRect(e.Get());
      engine::Rect clip = ScreenRect(frame);
      float y = row.y + row.height / 2;
      if (y < clip.y + 10 || y > clip.y + clip.height - 10) continue;  // passing the frame's edge
      if (std::abs(y - (playerRow.y + playerRow.height / 2)) < row.height) continue;  // passing under the player
      engine::Color plain = Pixel(row.x + 4 * 1.5f, y);
      EXPECT_TRUE(Near(plain, engine::Color::White(), 0.08f)) << "competitor row " << Str(plain);
      EXPECT_GE(Colours(ScreenRect(e->CountryFlag())), 2) << "the flag of " << e->NameText()->GetText();
    }
    EXPECT_GE(Colours(ScreenRect(player->CountryFlag())), 2) << "the player's flag";
  }

  OffscreenContext* ctx = nullptr;
};

TEST_F(LeaderboardRenderTest, MidMoveAndAtRestTheFlagsShowAndThePlayerStandsOut) {
  SetStored(0, 50);
  table->SetLeagueData({{"BRONZE", 50, 4, 4}, {"SILVER", 75, 4, 7}, {"GOLD", 100, 5, 9}, {"PLATINUM", 150, 7, 12},
                        {"DIAMOND", 200, 9, 15}});
  table->UpdateLeaderboard();
  bool done = false;
  table->PlayUpdateAnimation([&] { done = true; });
  world.RunFrames(50);  // scaled up, the rows a quarter into their move
  Render("leaderboard_mid_move");
  ExpectTableDrawn();
  // Rows are cut at the frame's edge: nothing of a row shows just below it.
  engine::Rect clip = ScreenRect(frame);
  engine::Rect panel = ScreenRect(table);
  engine::Color below = Pixel(clip.x + clip.width / 2, clip.y - 3);
  engine::Color panelColour = Pixel(panel.x + 12, panel.y + panel.height / 2);
  EXPECT_TRUE(Near(below, panelColour, 0.05f)) << Str(below) << " vs panel " << Str(panelColour);

  RunUntil(done, 5);
  world.RunFrames(2);
  ASSERT_TRUE(done);
  Render("leaderboard_at_rest");
  ExpectTableDrawn();
  // The header names the league in white ink on the panel.
  engine::Rect header = ScreenRect(world.Find("Header")->GetComponent<engine::Text>());
  int ink = 0;
  for (int x = static_cast<int>(header.x); x < static_cast<int>(header.x + header.width); ++x)
    if (Pixel(static_cast<float>(x), header.y + header.height / 2).r > 0.9f) ++ink;
  EXPECT_GT(ink, 10) << "header text";
  // The current league's cup is gold and lit, the next one grey.
  auto indicators = table->LeagueIndicatorElements();
  engine::Rect current = ScreenRect(indicators[0].Get());
  engine::Rect locked = ScreenRect(indicators[1].Get());
  engine::Color gold = Pixel(current.x + current.width / 2, current.y + current.height * 0.6f);
  engine::Color grey = Pixel(locked.x + locked.width / 2, locked.y + locked.height * 0.6f);
  EXPECT_GT(gold.r, 0.85f) << Str(gold);
  EXPECT_GT(gold.r, gold.b + 0.4f) << Str(gold);
  EXPECT_LT(grey.r, 0.7f) << Str(grey);
}

TEST_F(LeaderboardRenderTest, FirstPlaceWearsTheGoldFrameWithNobodyAbove) {
  SetStored(0, 3);
  table->SetLeagueData({{"BRONZE", 50, 5, 5}, {"SILVER", 75, 4, 7}});
  table->UpdateLeaderboard();
  bool done = false;
  table->PlayUpdateAnimation([&] { done = true; });
  RunUntil(done, 5);
  world.RunFrames(2);
  ASSERT_TRUE(done);
  Render("leaderboard_first_place");
  LeaderboardCompetitorElement* player = frame->PlayerElement();
  EXPECT_EQ(player->PositionText()->GetText(), "#1");
  engine::Rect playerRow = ScreenRect(player);
  engine::Color edge = Pixel(playerRow.x + 2 * 1.5f, playerRow.y + playerRow.height / 2);
  EXPECT_GT(edge.r, 0.9f) << "gold frame " << Str(edge);
  EXPECT_LT(edge.b, 0.5f) << "gold frame " << Str(edge);
  // The slot above first place shows the frame's own colour, no row.
  engine::Rect clip = ScreenRect(frame);
  float slotY = playerRow.y + playerRow.height / 2 + 55.5f * 1.5f;
  engine::Color frameColour = Pixel(clip.x + 3, clip.y + clip.height / 2);
  engine::Color slot = Pixel(clip.x + clip.width / 2, slotY);
  EXPECT_TRUE(Near(slot, frameColour, 0.05f)) << Str(slot) << " vs frame " << Str(frameColour);
}

}  // namespace
}  // namespace game
