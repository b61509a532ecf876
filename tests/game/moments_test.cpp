// The moments between play, walked as a player meets them, on the real boot
// scene and levels drawn offscreen: the back button on every screen leaves a
// way on, and the frames between two levels never show the bare sky.
// DH_UI_SHOTS=<folder> keeps the screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/ui/back_button.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/ui_test_support.h"
#include "framework/navigation/content_base.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/navigation_type.h"
#include "framework/navigation/panel_manager.h"
#include "framework/navigation/popup_manager.h"
#include "framework/stats/player_data.h"
#include "game/boot/game_test_support.h"
#include "game/debug/auto_play.h"
#include "game/debug/bot_player.h"
#include "game/digging/level_hints.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/player/track_progress_bar.h"
#include "game/screens/currency_element.h"
#include "game/screens/game_content_types.h"
#include "game/screens/game_over_panel.h"
#include "game/screens/music_toggle.h"
#include "game/tutorial/tutorial_base.h"
#include "game/tutorial/tutorial_controller.h"
#include "tests/support/offscreen_context.h"

using namespace game;
using testsupport::OffscreenContext;

namespace {

constexpr int kMomentW = 540, kMomentH = 1170;
constexpr float kMomentDt = 1.0f / 30;

class MomentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = &OffscreenContext::Get(kMomentW, kMomentH);
    if (!ctx->renderer) GTEST_SKIP() << ctx->failure;
    ASSERT_TRUE(testing_support::OpenGame(dir.File("prefs.sqlite")));
    ASSERT_TRUE(world = testing_support::BootOnManualClock(kMomentW, kMomentH));
    vtx::PlayerData::Instance().SetPlayerLevel(2);
  }
  void TearDown() override { testing_support::CloseGame(world); }

  bool FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) world->Frame(kMomentDt);
    return done();
  }
  std::string PanelType() const {
    auto* panels = VertexNavigation::Nav::Panel();
    auto* view = panels ? panels->ActiveView() : nullptr;
    return view ? view->ContentType : std::string("(none)");
  }
  GameOverPanel* OverPanel() const {
    auto* panels = VertexNavigation::Nav::Panel();
    return panels ? dynamic_cast<GameOverPanel*>(panels->ActiveView()) : nullptr;
  }
  bool MoneyShown() const {
    auto* money = world->FindObjectOfType<CurrencyElement>();
    return money && money->GetGameObject()->ActiveInHierarchy();
  }
  bool Playing() const {
    return PanelType() == GameContentTypes::InGamePanel && !world->Find("Crossfade");
  }
  // The sky is a vertical gradient: a frame whose rows are flat from side to
  // side shows nothing but sky, under a cover that is not yet opaque (a cover
  // all but opaque, flat too, is within a few steps of its own colour).
  bool BareSky() const {
    int flat = 0, rows = 0;
    for (int y = 30; y < kMomentH; y += 60) {
      float lo[3] = {1, 1, 1}, hi[3] = {0, 0, 0};
      for (int x = 10; x < kMomentW; x += 40) {
        engine::Color c = ctx->Pixel(static_cast<float>(x), static_cast<float>(y));
        const float v[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
      }
      ++rows;
      if (hi[0] - lo[0] < 0.04f && hi[1] - lo[1] < 0.04f && hi[2] - lo[2] < 0.04f) ++flat;
    }
    const engine::Color cover{0x12 / 255.0f, 0x20 / 255.0f, 0x2E / 255.0f, 1};
    return flat * 10 > rows * 7 && !testsupport::Near(ctx->Pixel(kMomentW / 2.0f, kMomentH / 2.0f), cover, 0.08f);
  }

  OffscreenContext* ctx = nullptr;
  engine::testing::TempDir dir;
  std::unique_ptr<engine::World> world;
};

}  // namespace

TEST_F(MomentsTest, TheBackButtonOnEveryScreenLeavesAWayOn) {
  // Loading: the press does nothing, the game still reaches its level.
  engine::BackButton::Press();
  ASSERT_TRUE(FramesUntil([&] { return Playing(); }, 200)) << PanelType();

  // Before the first tap: the panel, the money and the hint all stay.
  world->RunFrames(10, kMomentDt);
  engine::BackButton::Press();
  world->RunFrames(5, kMomentDt);
  EXPECT_EQ(PanelType(), GameContentTypes::InGamePanel);
  EXPECT_TRUE(MoneyShown()) << "the back button hid the money before the run";

  // A popup with a close button: the press closes it and only it.
  auto* popups = VertexNavigation::Nav::Popup();
  ASSERT_NE(popups, nullptr);
  popups->Open(GameContentTypes::NoAdsPopup, VertexNavigation::NavigationType::Stack);
  world->RunFrames(20, kMomentDt);
  ASSERT_NE(popups->ActivePopupView(), nullptr);
  engine::BackButton::Press();
  ASSERT_TRUE(FramesUntil([&] { return popups->ActivePopupView() == nullptr; }, 60));
  EXPECT_EQ(PanelType(), GameContentTypes::InGamePanel);
  EXPECT_TRUE(MoneyShown());

  // During the run: the bot plays, presses of the back button change nothing.
  world->CreateGameObject("_Bot")->AddComponent<BotPlayer>(1e9f);
  for (int i = 0; i < 6; ++i) {
    world->RunFrames(30, kMomentDt);
    engine::BackButton::Press();
    EXPECT_EQ(PanelType(), GameContentTypes::InGamePanel) << "press " << i;
    EXPECT_TRUE(MoneyShown()) << "press " << i << " hid the money during the run";
  }

  // The game-over panel: before the claim is offered the press waits; once it
  // is offered the press claims, the reward is paid and the next level comes.
  ASSERT_TRUE(FramesUntil([&] { return OverPanel() != nullptr; }, 60 * 40)) << PanelType();
  engine::BackButton::Press();
  world->Frame(kMomentDt);
  ASSERT_NE(OverPanel(), nullptr) << "the press took the panel away";
  EXPECT_TRUE(MoneyShown());
  ASSERT_TRUE(FramesUntil([&] { return OverPanel()->ClaimButton()->Interactable(); }, 120));
  ctx->Render(*world, "back_on_game_over");
  const int before = vtx::PlayerData::Instance().CurrencyAmount();
  int ended = 0;
  auto token = InGameController::GameEnded.Add([&](bool) { ++ended; });
  engine::BackButton::Press();
  engine::BackButton::Press();  // a second press claims nothing more
  ASSERT_TRUE(FramesUntil([&] { return ended > 0; }, 200)) << "the claim never ended the level";
  InGameController::GameEnded.Remove(token);
  EXPECT_EQ(ended, 1);
  EXPECT_GT(vtx::PlayerData::Instance().CurrencyAmount(), before) << "the reward was never paid";
  EXPECT_TRUE(FramesUntil([&] { return Playing(); }, 200)) << PanelType();
  EXPECT_TRUE(MoneyShown());
}

TEST_F(MomentsTest, TheBackButtonOnALostLevelsPanelClaimsToo) {
  world->CreateGameObject("_Lose")->AddComponent<AutoPlay>(AutoPlay::Result::Lost, 0.5f, 1e9f);
  ASSERT_TRUE(FramesUntil([&] { return OverPanel() && OverPanel()->ClaimButton()->Interactable(); }, 60 * 20))
      << PanelType();
  const int level = vtx::PlayerData::Instance().PlayerLevel();
  ctx->Render(*world, "lost_panel");
  engine::BackButton::Press();
  ASSERT_TRUE(FramesUntil([&] { return Playing(); }, 300)) << PanelType();
  EXPECT_EQ(vtx::PlayerData::Instance().PlayerLevel(), level) << "a lost level is played again";
}

TEST_F(MomentsTest, TheFramesBetweenTwoLevelsAreNeverMostlySky) {
  ASSERT_TRUE(FramesUntil([&] { return Playing(); }, 200));
  world->RunFrames(10, kMomentDt);
  ctx->Render(*world, "level_frame");
  EXPECT_FALSE(BareSky()) << "a level frame shows ground and track";

  world->CreateGameObject("_Bot")->AddComponent<BotPlayer>(1e9f);
  ASSERT_TRUE(FramesUntil([&] { return OverPanel() && OverPanel()->ClaimButton()->Interactable(); }, 60 * 40));
  engine::Button* claim = OverPanel()->ClaimButton();
  engine::Rect r = engine::testing::ScreenRect(claim->GetGameObject());
  engine::PointerInput::Down(1, {r.x + r.width / 2, r.y + r.height / 2});
  engine::PointerInput::Up(1, {r.x + r.width / 2, r.y + r.height / 2});
  int ended = 0;
  auto token = InGameController::GameEnded.Add([&](bool) { ++ended; });
  ASSERT_TRUE(FramesUntil([&] { return ended > 0; }, 200));
  InGameController::GameEnded.Remove(token);

  // From the claim's end until the next level plays unfaded, every frame.
  bool shot = false;
  int holes = 0;
  std::string at;
  int frames = 0;
  for (; frames < 120 && !Playing(); ++frames) {
    world->Frame(kMomentDt);
    // One picture, from the middle of the cover coming in.
    if (!shot && frames == 5) {
      ctx->Render(*world, "between_levels");
      shot = true;
    } else {
      ctx->renderer->Render(*world, kMomentW, kMomentH);
    }
    if (BareSky()) ++holes, at += " " + std::to_string(frames);
  }
  EXPECT_TRUE(Playing()) << "the next level never came";
  EXPECT_GT(frames, 3);
  EXPECT_EQ(holes, 0) << "frames between the levels showed bare sky:" << at;
}

namespace {
void Tap() {
  engine::PointerInput::Down(1, {kMomentW / 2.0f, kMomentH / 2.0f});
  engine::PointerInput::Up(1, {kMomentW / 2.0f, kMomentH / 2.0f});
}
bool Reddish(engine::Color c) { return c.r > 0.55f && c.r > c.g + 0.3f && c.r > c.b + 0.3f; }
}  // namespace

TEST_F(MomentsTest, TheFirstLevelTeachesHoldAndLetGoAndLaterLevelsOnlyTap) {
  vtx::PlayerData::Instance().SetPlayerLevel(1);
  // The first level, as a new player meets it: "Tap To Start", a tap, and
  // with the finger up the hold hint shows over the running track.
  ASSERT_TRUE(FramesUntil([&] { return Playing(); }, 200));
  auto* hints = world->FindObjectOfType<LevelHints>();
  ASSERT_NE(hints, nullptr);
  auto* tutorials = TutorialController::Instance();
  ASSERT_NE(tutorials->ActiveTutorial(), nullptr);
  EXPECT_EQ(tutorials->ActiveTutorial()->GetGameObject()->Name(), "TapTutorial");
  world->RunFrames(10, kMomentDt);
  Tap();
  ASSERT_TRUE(FramesUntil([&] { return hints->HoldShown(); }, 30));
  ASSERT_NE(tutorials->ActiveTutorial(), nullptr);
  EXPECT_EQ(tutorials->ActiveTutorial()->GetGameObject()->Name(), "HoldTutorial");
  world->RunFrames(12, kMomentDt);
  ctx->Render(*world, "first_level_hold_hint");
  auto* text = world->Find("HoldTutorial")->GetComponentInChildren<engine::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), LevelHints::HoldText);
  engine::Color label = ctx->Pixel(kMomentW / 2.0f, kMomentH / 2.0f + 180 * kMomentH / 2436.0f + 30);
  EXPECT_LT(label.r + label.g + label.b, 1.2f) << "the hint's dark label shows: " << testsupport::Str(label);

  // The bot plays on; the first rock that comes near pulses red under the
  // "let go" hint, once.
  world->CreateGameObject("_Bot")->AddComponent<BotPlayer>(1e9f);
  ASSERT_TRUE(FramesUntil([&] { return hints->RockHintShown() && hints->WarnedRocks() > 0; }, 60 * 30));
  world->RunFrames(8, kMomentDt);
  ASSERT_GT(hints->WarnedRocks(), 0);
  ctx->Render(*world, "rock_warning");
  EXPECT_TRUE(hints->RockHintObject()->ActiveInHierarchy());
  int red = 0;
  for (ObstacleBehaviour* o : world->FindObjectsOfType<ObstacleBehaviour>()) {
    if (!o->isFailObject) continue;
    engine::Vector3 p = engine::Camera::Main()->WorldToScreenPoint(o->GetTransform()->Position() + engine::Vector3{0, 0.35f, 0});
    if (p.z > 0 && Reddish(ctx->Pixel(p.x, p.y))) ++red;
  }
  EXPECT_GE(red, 1) << "a rock near the ball shows red";
  ASSERT_TRUE(FramesUntil([&] { return OverPanel() != nullptr; }, 60 * 40));
  EXPECT_FALSE(hints->RockHintObject()->ActiveInHierarchy()) << "the hint outlived its moment";

  // The next level: only the tap hint, none of the first level's lessons.
  ASSERT_TRUE(FramesUntil([&] { return OverPanel()->ClaimButton()->Interactable(); }, 200));
  engine::BackButton::Press();
  ASSERT_TRUE(FramesUntil([&] { return Playing(); }, 300));
  ASSERT_EQ(vtx::PlayerData::Instance().PlayerLevel(), 2);
  bool extra = false;
  for (int i = 0; i < 60 * 30 && !OverPanel(); ++i) {
    world->Frame(kMomentDt);
    extra = extra || hints->HoldShown() || hints->RockHintShown() || hints->RockHintObject()->ActiveInHierarchy();
  }
  EXPECT_FALSE(extra) << "a later level taught the first level's lessons again";
}

namespace {
// Pixels of the confetti's own colours (pink and sky blue: nothing else in a
// level has them), over the whole frame.
int ConfettiPixels(const OffscreenContext& ctx) {
  const std::vector<std::uint8_t> rgba = ctx.window->ReadPixels();
  int n = 0;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
    const bool pink = r > 220 && g < 120 && b > 70 && b < 160;
    const bool blue = r < 100 && g > 130 && g < 195 && b > 225;
    if (pink || blue) ++n;
  }
  return n;
}
}  // namespace

TEST_F(MomentsTest, ALossSlowsTheGameShakesTheViewAndOnlyThenShowsThePanel) {
  ASSERT_TRUE(FramesUntil([&] { return Playing(); }, 200));
  // A player who never lets go: the ball grows until it meets a rock.
  engine::Audio::Recorder()->Clear();
  engine::PointerInput::Down(1, {kMomentW / 2.0f, kMomentH / 2.0f});
  int lost = 0, won = 0;
  auto token = DhLevelBehaviour::LevelCompleted.Add([&](bool ok) { ++(ok ? won : lost); });
  ASSERT_TRUE(FramesUntil([&] { return lost + won > 0; }, 60 * 40));
  DhLevelBehaviour::LevelCompleted.Remove(token);
  ASSERT_EQ(lost, 1) << "holding on all the way ends on a rock";
  // One ball, many pick-ups: each rings a step higher than the one before.
  std::vector<float> pitches;
  for (const auto& e : engine::Audio::Recorder()->Entries())
    if (e.name == "pickup") pitches.push_back(e.pitch);
  ASSERT_GE(pitches.size(), 3u);
  EXPECT_FLOAT_EQ(pitches[0], 1.0f);
  for (std::size_t i = 1; i < pitches.size(); ++i)
    EXPECT_GE(pitches[i], pitches[i - 1] * (i < 12 ? 1.05f : 1.0f)) << "pick-up " << i;
  EXPECT_EQ(engine::Audio::Recorder()->Count("lose"), 1) << "the fail sound";
  engine::PointerInput::Up(1, {kMomentW / 2.0f, kMomentH / 2.0f});
  EXPECT_LT(engine::Time::TimeScale(), 0.5f) << "the loss slows the game";
  auto* camera = engine::Camera::Main()->GetTransform();
  const engine::Vector3 before = camera->Position();
  world->RunFrames(6, kMomentDt);
  ctx->Render(*world, "loss_beat");
  EXPECT_GT((camera->Position() - before).Magnitude(), 0.02f) << "the view shakes";
  EXPECT_EQ(OverPanel(), nullptr) << "the beat comes before the panel";
  // A moment later the game runs at speed again and the panel says so.
  world->RunFrames(30, kMomentDt);
  EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
  ASSERT_TRUE(FramesUntil([&] { return OverPanel() != nullptr; }, 120));
  ASSERT_TRUE(FramesUntil([&] { return OverPanel()->ClaimButton()->Interactable(); }, 200));
  world->RunFrames(10, kMomentDt);
  ctx->Render(*world, "loss_panel");
  // Not the win's red ribbon: a cool one behind "TRY AGAIN".
  engine::Rect ribbon = engine::testing::ScreenRect(world->Find("Ribbon"));
  engine::Color tail = ctx->Pixel(ribbon.x + ribbon.width * 0.06f, ribbon.y + ribbon.height * 0.5f);
  EXPECT_GT(tail.b, tail.r) << testsupport::Str(tail);
}

TEST_F(MomentsTest, AWinBurstsConfettiInFrontOfThePictureAsItFills) {
  ASSERT_TRUE(FramesUntil([&] { return Playing(); }, 200));
  world->CreateGameObject("_Bot")->AddComponent<BotPlayer>(1e9f);
  int won = 0;
  auto token = DhLevelBehaviour::LevelCompleted.Add([&](bool ok) { won += ok; });
  ASSERT_TRUE(FramesUntil([&] { return won > 0; }, 60 * 40));
  DhLevelBehaviour::LevelCompleted.Remove(token);
  ctx->renderer->Render(*world, kMomentW, kMomentH);
  const int still = ConfettiPixels(*ctx);
  world->RunFrames(14, kMomentDt);
  ctx->Render(*world, "win_beat");
  EXPECT_GT(ConfettiPixels(*ctx), still + 200) << "confetti fills the view at the win";
}

TEST_F(MomentsTest, APurchasePopsTheCardWithSparklesAndTheBarShowsTheWayToTheFinish) {
  vtx::PlayerData::Instance().SetPlayerLevel(4);
  vtx::PlayerData::Instance().SetCurrencyAmount(90000);
  engine::GameObject* income = nullptr;
  ASSERT_TRUE(FramesUntil([&] {
    income = world->Find("IncomeButton");
    return income && income->ActiveInHierarchy() && Playing();
  }, 200));
  world->RunFrames(30, kMomentDt);
  const int before = vtx::PlayerData::Instance().CurrencyAmount();
  engine::Rect r = engine::testing::ScreenRect(income);
  const engine::Vector3 scale = income->GetTransform()->LocalScale();
  engine::PointerInput::Down(1, {r.x + r.width / 2, r.y + r.height / 2});
  engine::PointerInput::Up(1, {r.x + r.width / 2, r.y + r.height / 2});
  world->RunFrames(4, kMomentDt);
  ASSERT_LT(vtx::PlayerData::Instance().CurrencyAmount(), before) << "the upgrade was bought";
  EXPECT_GT(income->GetTransform()->LocalScale().x, scale.x * 1.05f) << "the card pops";
  ctx->Render(*world, "purchase");
  // The sparkles are out, beyond the card's edges, bright on the track.
  int bright = 0;
  for (engine::Transform* star : income->GetTransform()->Find("Sparkles")->Children()) {
    if (!star->GetGameObject()->ActiveSelf()) continue;
    engine::Rect s = engine::testing::ScreenRect(star->GetGameObject());
    engine::Color c = ctx->Pixel(s.x + s.width / 2, s.y + s.height / 2);
    if (c.r > 0.9f && c.g > 0.85f && c.b > 0.6f) ++bright;
  }
  EXPECT_GE(bright, 5) << "sparkles fly out of the bought card";
  world->RunFrames(30, kMomentDt);
  EXPECT_FLOAT_EQ(income->GetTransform()->LocalScale().x, scale.x) << "the pop ends where it began";
  for (engine::Transform* star : income->GetTransform()->Find("Sparkles")->Children())
    EXPECT_FALSE(star->GetGameObject()->ActiveSelf()) << "no sparkle outlives its moment";

  // The run: the bar fills from the start line towards the flag.
  auto* bar = world->FindObjectOfType<TrackProgressBar>();
  ASSERT_NE(bar, nullptr);
  EXPECT_LT(bar->Progress(), 0.02f);
  world->CreateGameObject("_Bot")->AddComponent<BotPlayer>(1e9f);
  world->RunFrames(60 * 4, kMomentDt);
  const float half = bar->Progress();
  EXPECT_GT(half, 0.15f);
  EXPECT_LT(half, 0.9f);
  ctx->Render(*world, "progress_bar");
  engine::Rect b = engine::testing::ScreenRect(world->Find("Progress"));
  engine::Color filled = ctx->Pixel(b.x + b.width * half * 0.5f, b.y + b.height / 2);
  engine::Color empty = ctx->Pixel(b.x + b.width * (half + 1) * 0.5f, b.y + b.height / 2);
  EXPECT_TRUE(filled.r > 0.85f && filled.g > 0.6f && filled.b < 0.4f) << "gold up to the runner " << testsupport::Str(filled);
  EXPECT_LT(empty.r + empty.g + empty.b, 1.3f) << "dark beyond " << testsupport::Str(empty);
}

TEST_F(MomentsTest, TheMusicLoopsUnderPlayAndItsSwitchTurnsItOffAndOnForGood) {
  ASSERT_TRUE(FramesUntil([&] { return Playing(); }, 200));
  world->RunFrames(5, kMomentDt);
  EXPECT_EQ(engine::Audio::Recorder()->Loop(), MusicToggle::Clip) << "music from the first level on";
  engine::GameObject* button = world->Find("MusicButton");
  ASSERT_NE(button, nullptr);
  auto tap = [&] {
    engine::Rect r = engine::testing::ScreenRect(button);
    engine::PointerInput::Down(1, {r.x + r.width / 2, r.y + r.height / 2});
    engine::PointerInput::Up(1, {r.x + r.width / 2, r.y + r.height / 2});
    world->RunFrames(2, kMomentDt);
  };
  tap();
  EXPECT_EQ(engine::Audio::Recorder()->Loop(), "");
  EXPECT_EQ(engine::PlayerPrefs::GetInt(MusicToggle::SettingKey, 1), 0) << "kept on the device";
  ASSERT_NE(world->Find("Off"), nullptr) << "the switch shows it is off";
  ctx->Render(*world, "music_off");
  EXPECT_TRUE(world->FindObjectOfType<TutorialController>()->ActiveTutorial()) << "the tap on the switch started no run";

  // The next level keeps it off; the switch turns it on again.
  engine::GameObject* bot = world->CreateGameObject("_Bot");
  bot->AddComponent<BotPlayer>(1e9f);
  ASSERT_TRUE(FramesUntil([&] { return OverPanel() && OverPanel()->ClaimButton()->Interactable(); }, 60 * 40));
  engine::Object::Destroy(bot);  // its finger stays off the switch
  engine::BackButton::Press();
  ASSERT_TRUE(FramesUntil([&] { return Playing(); }, 300));
  EXPECT_EQ(engine::Audio::Recorder()->Loop(), "");
  button = world->Find("MusicButton");
  ASSERT_NE(button, nullptr);
  tap();
  EXPECT_EQ(engine::Audio::Recorder()->Loop(), MusicToggle::Clip);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(MusicToggle::SettingKey, 0), 1);
}

TEST_F(MomentsTest, TheMeadowIsMownInBandsThatFadeIntoHazeTowardsTheHorizon) {
  ASSERT_TRUE(FramesUntil([&] { return Playing(); }, 200));
  world->RunFrames(10, kMomentDt);
  ctx->Render(*world, "meadow");
  // Down the left edge, from the bottom of the screen up to the horizon: the
  // green turns lighter and darker band by band (counted with some slack, as
  // the bands' edges are soft).
  int changes = 0;
  int direction = 1;  // +1 rising, -1 falling
  float extreme = -1;
  const int x = 12;
  for (int y = 60; y < kMomentH * 0.8f; y += 2) {
    engine::Color c = ctx->Pixel(x, static_cast<float>(y));
    if (!(c.g > c.r && c.g > c.b)) continue;  // a tree or a pebble
    if (extreme < 0) extreme = c.g;
    if (direction >= 0 && c.g > extreme) extreme = c.g;
    if (direction <= 0 && c.g < extreme) extreme = c.g;
    if (direction >= 0 && c.g < extreme - 0.04f) direction = -1, extreme = c.g, ++changes;
    if (direction <= 0 && c.g > extreme + 0.04f) direction = 1, extreme = c.g, ++changes;
  }
  EXPECT_GE(changes, 6) << "mown bands down the meadow";
  // Far away the meadow takes the haze's blue.
  engine::Color near = ctx->Pixel(x, 80);
  engine::Color far = ctx->Pixel(x, kMomentH * 0.86f);
  EXPECT_GT(far.b - far.g, near.b - near.g + 0.1f) << testsupport::Str(near) << " " << testsupport::Str(far);
}
