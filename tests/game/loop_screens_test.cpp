// What a player sees between runs, drawn offscreen by the real renderer from
// the real boot scene and level, checked by pixels: the upgrade area before
// the run, the picture being painted at the finish, and the game-over panel
// with its coins in flight. DH_UI_SHOTS=<folder> keeps the screenshots (the
// README's pictures come from here).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/scene_loader.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/render/camera.h"
#include "tests/support/offscreen_context.h"
#include "engine/ui/ui_test_support.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/rect_transform.h"
#include "framework/navigation/nav.h"
#include "framework/stats/player_data.h"
#include "game/boot/game_test_support.h"
#include "game/debug/bot_player.h"
#include "game/finish/end_game_controller.h"
#include "game/screens/game_content_types.h"
#include "game/screens/game_over_panel.h"
#include "game/screens/moving_coin_animator.h"

using namespace game;
using engine::testing::ScreenRect;
using testsupport::OffscreenContext;
using testsupport::Str;

namespace {

constexpr int kWidth = 540, kHeight = 1170;
constexpr float kShotDt = 1.0f / 30;
// A picture that earlier levels have half painted.
constexpr const char* kStoredPicture =
    "1Y,1C,1Y,1C,1Y,1Y,1C,1C,1Y,1C,1Y,1C,0Y,0Y,0Y,0Y,0Y,0Y,0Y,0Y,0Y,0Y,0Y,0Y,0Y,0Y,0Y,0Y,0Y,0Y";
constexpr int kStoredPainted = 12;

class LoopScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = &OffscreenContext::Get(kWidth, kHeight);
    if (!ctx->renderer) GTEST_SKIP() << ctx->failure;
    ASSERT_TRUE(testing_support::OpenGame(dir.File("prefs.sqlite")));
    engine::PlayerPrefs::SetString(EndGameController::PiecesDataKey, kStoredPicture);
    ASSERT_TRUE(world = testing_support::BootOnManualClock(kWidth, kHeight));
    // A player who has played a while: the upgrades are affordable.
    vtx::PlayerData::Instance().SetCurrencyAmount(48250);
    vtx::PlayerData::Instance().SetPlayerLevel(4);
  }
  void TearDown() override { testing_support::CloseGame(world); }

  bool FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) world->Frame(kShotDt);
    return done();
  }
  void Render(const std::string& shot) { ctx->Render(*world, shot); }
  engine::Color Pixel(float x, float y) const { return ctx->Pixel(x, y); }
  engine::Color Centre(engine::GameObject* go, float fy = 0.5f) const {
    engine::Rect r = ScreenRect(go);
    return Pixel(r.x + r.width / 2, r.y + r.height * fy);
  }
  engine::Color At(engine::Transform* t) const {
    engine::Vector3 p = engine::Camera::Main()->WorldToScreenPoint(t->Position());
    return Pixel(p.x, p.y);
  }
  static bool Gold(engine::Color c) { return c.r > 0.85f && c.g > 0.5f && c.b < 0.6f; }
  static bool Cyan(engine::Color c) { return c.r < 0.35f && c.g > 0.7f && c.b > 0.7f; }
  static bool Yellow(engine::Color c) { return c.r > 0.75f && c.g > 0.65f && c.b < 0.35f; }

  OffscreenContext* ctx = nullptr;
  engine::testing::TempDir dir;
  std::unique_ptr<engine::World> world;
};

}  // namespace

TEST_F(LoopScreensTest, UpgradesBeforeTheRunThePictureAtTheFinishAndCoinsInFlight) {
  // Before the first touch: the in-game panel with its three upgrade cards.
  engine::GameObject* income = nullptr;
  ASSERT_TRUE(FramesUntil([&] {
    income = world->Find("IncomeButton");
    return income && income->ActiveInHierarchy() && !world->Find("Crossfade");
  }, 120));
  world->RunFrames(30, kShotDt);  // the money display has counted up
  Render("upgrades");
  for (const char* name : {"ShovelButton", "CartButton", "IncomeButton"}) {
    engine::GameObject* card = world->Find(name);
    ASSERT_NE(card, nullptr) << name;
    engine::Rect r = ScreenRect(card);
    engine::Color face = Pixel(r.x + r.width * 0.12f, r.y + r.height * 0.5f);
    EXPECT_GT(face.b, face.g + 0.2f) << name << " purple face " << Str(face);
    engine::Color price = Centre(card->GetTransform()->Find("Price")->GetGameObject(), 0.2f);
    EXPECT_GT(price.g, price.r + 0.2f) << name << " green price pill " << Str(price);
  }

  // The bot runs the level; at the finish the cart's items paint the picture.
  world->CreateGameObject("_Bot")->AddComponent<BotPlayer>(1e9f);
  EndGameController* picture = nullptr;
  ASSERT_TRUE(FramesUntil([&] {
    picture = EndGameController::Instance();
    return picture && picture->CurrentIndex() >= kStoredPainted + 5;
  }, 60 * 30));
  Render("finish_picture");
  const auto& pieces = picture->Pieces();
  int painted = 0, ghosts = 0;
  for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
    engine::Color c = At(pieces[i].Get());
    const bool opaque = picture->PiecesData()[3 * i] == '1';
    if (opaque && (Cyan(c) || Yellow(c))) ++painted;
    if (!opaque && !Cyan(c) && !Yellow(c) && c.b > c.r) ++ghosts;
  }
  const int opaque = picture->CurrentIndex() + 1;
  EXPECT_GE(painted, opaque - 2) << "painted pieces show yellow or cyan (the flying item may cover one)";
  EXPECT_GE(ghosts, static_cast<int>(pieces.size()) - opaque - 2) << "the rest are faint, dark ghosts";

  // The game-over panel: the claim sends the coins flying to the money.
  GameOverPanel* panel = nullptr;
  ASSERT_TRUE(FramesUntil([&] {
    panel = dynamic_cast<GameOverPanel*>(VertexNavigation::Nav::Panel()->ActiveView());
    return panel && panel->ClaimButton()->Interactable();
  }, 30 * 30));
  engine::Rect r = ScreenRect(panel->ClaimButton()->GetGameObject());
  engine::PointerInput::Down(1, {r.x + r.width / 2, r.y + r.height / 2});
  engine::PointerInput::Up(1, {r.x + r.width / 2, r.y + r.height / 2});
  world->RunFrames(40, kShotDt);  // the burst is over, the coins are on their way
  Render("coins_in_flight");
  auto* coins = world->FindObjectOfType<MovingCoinAnimator>();
  ASSERT_NE(coins, nullptr);
  int gold = 0, flying = 0;
  for (const auto& coin : coins->Coins()) {
    if (!coin->ActiveSelf()) continue;
    ++flying;
    if (Gold(Centre(coin.Get(), 0.45f))) ++gold;
  }
  EXPECT_GE(flying, 5);
  EXPECT_GE(gold, flying - 2);
}
