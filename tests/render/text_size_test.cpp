// Every label a player meets, measured on phone-sized screens: the in-game
// panel, the popups and overlays, and the game-over panel with its league
// table. A label is only worth drawing if it can be read at arm's length, so
// no visible label has capitals lower than kMinCapPixels screen pixels.
//
// 11 px of capital height (about 15 px of font size in the game's face, a
// little above the 11-point captions that are the smallest size of the phone
// platforms' own type scales): the league's rows were 10.6 px, with 8 px
// lower-case letters, and read as a blur in a 390 x 844 window. What is
// measured is what is drawn: the label's size times its pixels per unit,
// nested and tweened scales included. Drawn by the real renderer;
// DH_UI_SHOTS=<folder> keeps the frames, DH_TEXT_SIZES=1 lists every size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/render/render_test_support.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "framework/navigation/content_types.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/navigation_type.h"
#include "framework/navigation/overlay_manager.h"
#include "framework/navigation/popup_manager.h"
#include "game/boot/game_test_support.h"
#include "game/debug/bot_player.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/screens/game_content_types.h"
#include "game/screens/game_over_panel.h"

using engine::testing_support::OffscreenContext;

namespace {

constexpr float kMinCapPixels = 11;
constexpr float kPhoneDt = 1.0f / 30;

struct PhoneScreen {
  int width, height;
};

class TextSizeTest : public ::testing::TestWithParam<PhoneScreen> {
 protected:
  // The program's context is the size of the first screen; the other one is
  // laid out and measured without being drawn.
  static constexpr PhoneScreen kDrawn{390, 844};

  void SetUp() override {
    ctx = &OffscreenContext::Get(kDrawn.width, kDrawn.height);
    if (!ctx->renderer) GTEST_SKIP() << ctx->failure;
    ASSERT_TRUE(game::testing_support::OpenGame(dir.File("prefs.sqlite")));
    engine::Random::InitState(1);
    ASSERT_TRUE(world = game::testing_support::BootOnManualClock(GetParam().width, GetParam().height));
  }
  void TearDown() override { game::testing_support::CloseGame(world); }

  template <class F>
  bool FramesUntil(F done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) world->Frame(kPhoneDt);
    return done();
  }
  bool Playing() const {
    auto* controller = game::InGameController::Instance();
    auto* level = controller ? dynamic_cast<game::DhLevelBehaviour*>(controller->CurrentLevel()) : nullptr;
    return level && !level->IsCompleted();
  }
  static game::GameOverPanel* OverPanel() {
    auto* nav = VertexNavigation::Nav::Panel();
    return nav ? dynamic_cast<game::GameOverPanel*>(nav->ActiveView()) : nullptr;
  }
  static std::string PathOf(const engine::GameObject* go) {
    std::string path = go->Name();
    for (const engine::Transform* t = go->GetTransform()->Parent(); t; t = t->Parent())
      path = t->GetGameObject()->Name() + "/" + path;
    return path;
  }

  // Every label on screen now, by the height of its capitals in screen
  // pixels; the screen's name goes with a failure. Returns how many were
  // measured.
  int ExpectReadable(const std::string& screen) {
    int measured = 0;
    std::ostringstream small;
    for (engine::Text* text : world->FindObjectsOfType<engine::Text>()) {
      if (!text->Enabled() || !text->GetGameObject()->ActiveInHierarchy() || text->GetText().empty()) continue;
      if (text->GetColor().a <= 0.01f) continue;
      const float units = text->SmallestFontSize();
      if (units <= 0) continue;
      const engine::Matrix4x4& m = text->GetTransform()->LocalToWorldMatrix();
      const float perUnit = std::sqrt(m.m[4] * m.m[4] + m.m[5] * m.m[5] + m.m[6] * m.m[6]);
      // The face's capital height, from a large raster of "H".
      auto font = text->GetFont();
      if (text->GetFontStyle() == engine::FontStyle::Bold && font->BoldFace()) font = font->BoldFace();
      const engine::Font::Glyph& h = font->GetGlyph('H', 200);
      const float pixels = units * perUnit * (h.y1 - h.y0) / 200.0f;
      ++measured;
      if (std::getenv("DH_TEXT_SIZES")) std::printf("%s %.1f\n", PathOf(text->GetGameObject()).c_str(), pixels);
      if (pixels + 1e-3f < kMinCapPixels)
        small << "\n  " << PathOf(text->GetGameObject()) << " \"" << text->GetText() << "\": " << pixels << " px";
    }
    EXPECT_TRUE(small.str().empty()) << screen << " at " << GetParam().width << "x" << GetParam().height
                                     << " draws capitals below " << kMinCapPixels << " px:" << small.str();
    return measured;
  }
  void Shot(const std::string& name) {
    if (GetParam().width == kDrawn.width && GetParam().height == kDrawn.height) ctx->Render(*world, name);
  }

  OffscreenContext* ctx = nullptr;
  engine::testing::TempDir dir;
  std::unique_ptr<engine::World> world;
};

}  // namespace

TEST_P(TextSizeTest, EveryLabelOfEveryScreenIsAtLeastTheMinimumSize) {
  ASSERT_TRUE(FramesUntil([&] { return Playing(); }, 30 * 60)) << "no level started";
  world->RunFrames(30, kPhoneDt);
  EXPECT_GT(ExpectReadable("the in-game panel"), 0);
  Shot("text_in_game");

  auto* popups = VertexNavigation::Nav::Popup();
  ASSERT_NE(popups, nullptr);
  for (const std::string& type : {game::GameContentTypes::NoAdsPopup,
                                 std::string(VertexNavigation::CommonContentTypes::UpdateRequiredPopup)}) {
    SCOPED_TRACE(type);
    popups->Open(type, VertexNavigation::NavigationType::Stack);
    ASSERT_TRUE(FramesUntil([&] { return popups->ActivePopupView() != nullptr; }, 30));
    world->RunFrames(30, kPhoneDt);  // past its pop-in
    ExpectReadable(type);
    Shot("text_" + type);
    popups->CloseNow(type);
    ASSERT_TRUE(FramesUntil([&] { return popups->ActivePopupView() == nullptr; }, 60));
  }
  auto* overlays = VertexNavigation::Nav::Overlay();
  ASSERT_NE(overlays, nullptr);
  for (const char* type : {VertexNavigation::CommonContentTypes::NoInternetOverlay,
                           VertexNavigation::CommonContentTypes::IDFAAuthorizationOverlay,
                           VertexNavigation::AdContentTypes::AdsNotReadyOverlay}) {
    SCOPED_TRACE(type);
    ASSERT_NE(overlays->Open(type), nullptr);
    world->RunFrames(30, kPhoneDt);
    ExpectReadable(type);
    Shot(std::string("text_") + type);
    overlays->Close();
    ASSERT_TRUE(FramesUntil([&] { return overlays->ActiveOverlayView() == nullptr; }, 60));
  }

  // The game-over panel, once its league table has filled in.
  world->CreateGameObject("_Bot")->AddComponent<game::BotPlayer>();
  ASSERT_TRUE(FramesUntil([&] { return OverPanel() && OverPanel()->ClaimButton()->Interactable(); }, 30 * 120))
      << "no game-over panel";
  world->RunFrames(30, kPhoneDt);
  EXPECT_GT(ExpectReadable("the game-over panel"), 5);
  Shot("text_game_over_league");
}

INSTANTIATE_TEST_SUITE_P(PhoneScreens, TextSizeTest, ::testing::Values(PhoneScreen{390, 844}, PhoneScreen{540, 1170}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
