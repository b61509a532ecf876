// A level as the player sees it, drawn offscreen by the real renderer on the
// manual clock with a fixed seed, against reference pictures kept beside this
// file: mid-run (the trench, trees, items, shadows and the HUD) and the
// game-over panel over the finished level. How the renderer gathers, culls,
// sorts and batches its draws must not change what is seen; a software
// rasteriser's rounding may move a few edge pixels, nothing more.
//
// DH_UPDATE_REFERENCE=1 writes the pictures anew (only when a change to what
// is seen is meant); a failing run leaves its frame in DH_UI_SHOTS if set.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/render/render_test_support.h"
#include "framework/navigation/nav.h"
#include "game/boot/game_test_support.h"
#include "game/debug/bot_player.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/screens/game_over_panel.h"

using engine::testing_support::OffscreenContext;

namespace {

constexpr int kWidth = 270, kHeight = 585;
constexpr float kDt = 1.0f / 60;

struct Difference {
  double changedShare = 0;  // of the pixels, those off by more than the tolerance
  int worst = 0;            // the largest difference of one channel, 0-255
};

// `actual` bottom row first (as GL reads it), `expected` top row first (as a
// PNG stores it).
Difference Compare(const std::vector<std::uint8_t>& actual, const std::uint8_t* expected, int tolerance) {
  Difference d;
  long changed = 0;
  const std::size_t row = static_cast<std::size_t>(kWidth) * 4;
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* a = &actual[static_cast<std::size_t>(kHeight - 1 - y) * row];
    const std::uint8_t* e = &expected[static_cast<std::size_t>(y) * row];
    for (int x = 0; x < kWidth; ++x) {
      int most = 0;
      for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int{a[x * 4 + c]} - int{e[x * 4 + c]}));
      d.worst = std::max(d.worst, most);
      if (most > tolerance) ++changed;
    }
  }
  d.changedShare = static_cast<double>(changed) / (static_cast<double>(kWidth) * kHeight);
  return d;
}

class LevelFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = &OffscreenContext::Get(kWidth, kHeight);
    if (!ctx->renderer) GTEST_SKIP() << ctx->failure;
    ASSERT_TRUE(game::testing_support::OpenGame(dir.File("prefs.sqlite")));
    engine::Random::InitState(1);
    ASSERT_TRUE(world = game::testing_support::BootOnManualClock(kWidth, kHeight));
    world->CreateGameObject("_Bot")->AddComponent<game::BotPlayer>();
  }
  void TearDown() override {
    if (world) world->Quit();
    game::testing_support::CloseGame(world);
  }

  template <class F>
  bool FramesUntil(F done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) world->Frame(kDt);
    return done();
  }
  bool Playing() const {
    auto* controller = game::InGameController::Instance();
    auto* level = controller ? dynamic_cast<game::DhLevelBehaviour*>(controller->CurrentLevel()) : nullptr;
    return level && !level->IsCompleted();
  }
  static bool OnGameOverPanel() {
    auto* nav = VertexNavigation::Nav::Panel();
    return nav && dynamic_cast<game::GameOverPanel*>(nav->ActiveView()) != nullptr;
  }

  // Draws the frame and compares it with the reference picture `name`.png.
  void ExpectLooksLikeReference(const std::string& name) {
    ctx->Render(*world, name);
    const std::string path = std::string(DH_LEVEL_REFERENCE_DIR) + "/" + name + ".png";
    if (std::getenv("DH_UPDATE_REFERENCE")) {
      ASSERT_TRUE(ctx->window->Screenshot(path));
      return;
    }
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> expected(stbi_load(path.c_str(), &w, &h, &channels, 4), stbi_image_free);
    ASSERT_TRUE(expected) << "no reference picture " << path;
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    Difference d = Compare(ctx->window->ReadPixels(), expected.get(), 24);
    EXPECT_LT(d.changedShare, 0.002) << name << ": " << d.changedShare * 100 << " % of the pixels differ (worst by "
                                     << d.worst << "); DH_UI_SHOTS=DIR keeps the frame";
  }

  OffscreenContext* ctx = nullptr;
  engine::testing::TempDir dir;
  std::unique_ptr<engine::World> world;
};

}  // namespace

TEST_F(LevelFrameTest, MidRunAndGameOverPanelLookAsBefore) {
  ASSERT_TRUE(FramesUntil([&] { return Playing(); }, 60 * 60)) << "no level started";
  world->RunFrames(300, kDt);
  ExpectLooksLikeReference("level_mid_run");
  ASSERT_TRUE(FramesUntil(OnGameOverPanel, 60 * 120)) << "no game-over panel";
  world->RunFrames(60, kDt);
  ExpectLooksLikeReference("level_game_over");
}
