// The booted game through the real renderer offscreen: the debug console's
// options page over it, and every creative preset of the first level,
// checked by pixels. DH_UI_SHOTS=<folder> keeps the screenshots.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/assets/resources.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/debug_ui/debug_console.h"
#include "engine/debug_ui/debug_options.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/render/material.h"
#include "engine/ui/pointer_input.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_test_support.h"
#include "engine/window/window.h"
#include "framework/runtime/vtx_log.h"
#include "game/boot/game_components.h"
#include "game/boot/game_test_support.h"
#include "game/debug/creative_controller.h"
#include "game/debug/debug_console_host.h"
#include "game/debug/dh_debug_options.h"
#include "game/debug/rigidbody_cart_stress.h"
#include "game/flow/in_game_controller.h"

namespace game {
namespace {

using engine::testing_support::OffscreenContext;
using engine::testing_support::Str;
// The fixed sample points and pixel margins in these tests are tuned to this portrait shape, so a
// new size means choosing them again.
constexpr int kWidth = 540, kHeight = 1170;

// Each test starts with the boot scene already at its first level. The world runs on the manual
// clock, so game time moves only when a test calls Frame, and the same number of frames comes
// before each pixel read.
class DebugRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = &OffscreenContext::Get(kWidth, kHeight);
    // GoogleTest still runs TearDown after a skip here, so TearDown has to cope with a world that
    // was never made.
    if (!ctx->renderer) GTEST_SKIP() << ctx->failure;
    // Log lines stay off the terminal unless DH_TEST_LOG is set; TearDown turns them back on for
    // whatever test follows.
    engine::Debug::SetConsoleOutput(getenv("DH_TEST_LOG") != nullptr);
    engine::Settings::Set("hq_base_url", "http://127.0.0.1:1/hq");
    RegisterGameComponents();
    game::testing_support::ResetGame();
    engine::DebugOptionsRegistry::Reset();
    // The store sits in the fixture's own temporary folder, so stats saved by a player or by
    // another test cannot change the level that boots.
    ASSERT_TRUE(engine::PlayerPrefs::Open(dir.File("prefs.sqlite")));
    engine::Screen::SetSize(kWidth, kHeight);
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    engine::SceneLoader::Install(*world);
    ASSERT_TRUE(world->LoadScene("Boot"));
    // The level is built and the crossfade has uncovered it.
    for (int i = 0; i < 150; ++i) world->Frame(1.0f / 60);
    // The 150 frames above are 2.5 seconds of game time. A level still missing after them fails
    // SetUp, and the test body does not run.
    ASSERT_TRUE(InGameController::Instance()->CurrentLevel());
  }
  void TearDown() override {
    // The world goes first, so its objects are gone before the game state, options, preference
    // store and render settings are reset under them.
    world.reset();
    game::testing_support::ResetGame();
    engine::DebugOptionsRegistry::Reset();
    engine::PlayerPrefs::Close();
    engine::RenderSettings::Reset();
    engine::Settings::Unset("hq_base_url");
    engine::Debug::SetConsoleOutput(true);
  }
  // Advances the game by one frame, draws it, then draws the console on top if one is given. The
  // order matters: the console would be painted over if it came first. Since every call moves time
  // on by 1/60 second, two calls do not draw the same instant. The local dir is the screenshot
  // folder and hides the fixture's temporary folder of the same name.
  void Render(const std::string& shot, engine::DebugConsole* console = nullptr) {
    world->Frame(1.0f / 60);
    ctx->renderer->Render(*world, kWidth, kHeight);
    if (console) console->Frame(1.0f / 60, kWidth, kHeight);
    if (const char* dir = std::getenv("DH_UI_SHOTS")) ctx->window->Screenshot(std::string(dir) + "/" + shot + ".png");
  }
  // Pixels from the top left.
  engine::Color Pixel(float x, float y) const {
    // PixelAt counts rows from the bottom, so y is flipped: y = 0 reads row 1169 and y = 1169
    // reads row 0. Fractions are cut off, not rounded.
    return ctx->window->PixelAt(static_cast<int>(x), kHeight - 1 - static_cast<int>(y));
  }

  // Borrowed from the context that Get hands out; the fixture does not delete it.
  OffscreenContext* ctx = nullptr;
  engine::testing::TempDir dir;
  std::unique_ptr<engine::World> world;
};

TEST_F(DebugRenderTest, TheOptionsPageShowsOverTheGameWithEveryOption) {
  engine::DebugConsole console;
  // Subscribed before Start, because SetUp emptied the registry and the game's options are
  // expected on the page as soon as it is drawn.
  auto startup = engine::DebugConsole::Startup.Subscribe([] { DhDebugOptions::OnStartup(); });
  std::string error;
  ASSERT_TRUE(console.Start(kWidth, kHeight, "assets/fonts/DejaVuSans.ttf", error)) << error;
  console.SetOpen(true);
  Render("debug_console", &console);
  // Drawn a second time so that the rectangles and pixels below come from a page that has already
  // been through one frame.
  Render("debug_console", &console);

  auto window = console.WindowRect();
  ASSERT_TRUE(window);
  // These are the option names given first in DhDebugOptions::Options(), not the display names,
  // and all 17 are here. An option added or renamed there needs the same change in this list.
  for (const char* name :
       {"ItemName", "BuildNumber", "BuildParameters", "PlayerId", "ConnectedServer", "Level", "IncreaseMoney",
        "AbTestId", "AbTestGroup", "UpdateAbTest", "ClearAbTest", "SendStringAndIntParameter",
        "SendOnlyStringParameter", "LeagueData", "League", "PositionInTheLeague", "ClearStoredPreferences"})
    EXPECT_TRUE(console.ItemRect(name)) << name << " is listed";
  engine::Color page = Pixel(window->x + window->width - 40, window->y + window->height - 12);
  EXPECT_LT(page.r + page.g + page.b, 0.9f) << "the page's dark background " << Str(page);
  // The title bar's orange.
  engine::Color title = Pixel(window->x + window->width - 30, window->y + 8);
  // High red with low blue tells orange from white or grey, where the two channels would be about
  // equal.
  EXPECT_GT(title.r, 0.8f) << Str(title);
  EXPECT_LT(title.b, 0.3f) << Str(title);
  // A button's blue.
  auto money = *console.ItemRect("IncreaseMoney");
  // Read 12 pixels in from the button's left edge at half its height, so that the sample is the
  // button's fill near its border.
  engine::Color button = Pixel(money.x + 12, money.Centre().y);
  EXPECT_GT(button.b, button.r + 0.3f) << Str(button);
  // Below the page, the game: the cart's red or the track's sand, not the page.
  engine::Color game = Pixel(kWidth / 2.0f, kHeight - 120.0f);
  EXPECT_GT(game.r, 0.6f) << "the game below the page " << Str(game);
}

TEST_F(DebugRenderTest, TheHostTakesF1HandsOtherKeysToThePresetsAndRecordsTheFrameworksLines) {
  engine::Settings::Set("debug_console", "false");
  EXPECT_FALSE(DebugConsoleHost::Enabled()) << "the build setting decides";
  // A temporary host, gone at the end of this statement, so it does not overlap the one built
  // below.
  EXPECT_FALSE(DebugConsoleHost(*ctx->window).Console()) << "no console at all then";
  engine::Settings::Set("debug_console", "true");
  ASSERT_TRUE(DebugConsoleHost::Enabled());
  // With this static switch off, the framework's log lines must not reach the terminal, which is
  // what lets the test tell the terminal and the console apart.
  vtx::VtxLog::IsDebugModeOn = false;
  DebugConsoleHost host(*ctx->window);
  ASSERT_TRUE(host.Console());
  EXPECT_TRUE(engine::DebugOptionsRegistry::Find("Level")) << "the game's options registered as it started";
  // Sends a bare key-down event and returns the host's answer: true if the console took the key,
  // false if it is left to the game.
  auto key = [&](SDL_Keycode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    return host.HandleEvent(&e);
  };
  EXPECT_TRUE(key(SDLK_F1));
  EXPECT_TRUE(host.Console()->IsOpen());
  auto* creative = world->FindObjectOfType<CreativeController>();
  ASSERT_TRUE(creative);
  EXPECT_FALSE(key(SDLK_c)) << "the game's key, not the console's";
  // The index is -1 until a first key press, so 0 shows that the host passed the key on to the
  // presets although it returned false.
  EXPECT_EQ(creative->PresetIndex(), 0);
  host.Frame(1.0f / 60);

  vtx::VtxLog log("DigTest", vtx::DebugLevels::Info);
  engine::LogCapture terminal;
  log.Warning("the ball is stuck");
  EXPECT_TRUE(terminal.Entries().empty()) << "the switch is off: nothing written";
  // Only the last warning is compared, since the console may hold earlier ones from the host's
  // start.
  auto lines = host.Console()->Log().Filtered(engine::ConsoleLog::Level::Warning);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()->text, "[DigTest] : the ball is stuck") << "but the console has it";
  engine::Settings::Unset("debug_console");
}

TEST_F(DebugRenderTest, EachCreativePresetOfTheLevelChangesWhatTheCameraSees) {
  auto* creative = world->FindObjectOfType<CreativeController>();
  ASSERT_TRUE(creative);
  // Green has to lead both red and blue by more than 0.2, so pale sand, grey pavement and blue sea
  // all fail it.
  auto green = [](engine::Color c) { return c.g > c.r + 0.2f && c.g > c.b + 0.2f; };
  // Beside the track, up ahead: meadow, sea or town; and the sky at the top.
  const float sideX = 20, sideY = 250, skyX = kWidth / 2.0f, skyY = 1;
  // Shot before any key is pressed, so these two pixels are the level's own look, the reference
  // for every preset below.
  Render("creative_own");
  const engine::Color ownSide = Pixel(sideX, sideY), ownTop = Pixel(skyX, skyY);
  EXPECT_TRUE(green(ownSide)) << "the level's meadow " << Str(ownSide);
  int seen = 0;
  for (std::size_t k = 0; k < creative->Presets().size(); ++k) {
    // The index starts at -1 and each press moves it one on, so press k shows Presets()[k], the
    // preset read on the next line.
    CreativeController::PressKey('c');
    const CreativePreset& p = creative->Presets()[k];
    SCOPED_TRACE(p._name);
    std::string shot = "creative_" + p._name;
    // Makes a plain file name: "creative_My Sky" becomes "creative_my_sky". The cast to unsigned
    // char is needed because tolower is undefined for negative char values.
    for (auto& c : shot) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Render(shot);
    engine::Color side = Pixel(sideX, sideY), sky = Pixel(skyX, skyY);
    // Buildings are tested before sea, so a preset with both is judged by its buildings alone.
    if (p._hasBuildings) {
      EXPECT_FALSE(green(side)) << "a building or the pavement " << Str(side);
    } else if (p._hasSea) {
      EXPECT_GT(side.b, side.r + 0.15f) << "the sea " << Str(side);
    } else {
      // Presets follow one another in the same world, so this also catches a sea or buildings left
      // over from the preset before.
      EXPECT_TRUE(engine::testing_support::Near(side, ownSide, 0.05f)) << "the meadow again " << Str(side);
    }
    bool levelSky = p._skyboxMaterial == engine::Resources::LoadAsset<engine::Material>("Materials/Sky");
    if (levelSky)
      EXPECT_TRUE(engine::testing_support::Near(sky, ownTop, 0.03f)) << "the level's sky again " << Str(sky);
    else
      EXPECT_FALSE(engine::testing_support::Near(sky, ownTop, 0.03f)) << "a sky of its own " << Str(sky);
    ++seen;
  }
  // Guards against a loop that passes because the level has few presets or none.
  EXPECT_GE(seen, 4);
}

TEST_F(DebugRenderTest, TheStressTestShowsItsPileAndTheCountOfRestingItems) {
  world.reset();  // the boot scene's world, before the stress test's becomes the current one
  world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
  engine::World::SetCurrent(world.get());
  engine::SceneLoader::Install(*world);
  ASSERT_TRUE(world->LoadScene("StressTestForRigidbodyCart"));
  auto* stress = world->FindObjectOfType<StressTestForRigidbodyCart>();
  ASSERT_TRUE(stress);
  // The shot of the empty cart comes before any press, so the floor pixel read from it is the
  // baseline for the pile.
  Render("stress_empty");
  // The cart's empty floor: its red, just above the middle of the screen.
  const float floorX = kWidth / 2.0f, floorY = kHeight * 0.45f;
  engine::Color before = Pixel(floorX, floorY);
  // Each press is held for one frame and followed by 12 more, so the 12 items fall 13 frames
  // apart, about 0.22 seconds, and do not all start in the same place at once.
  for (int i = 0; i < 12; ++i) {
    engine::PointerInput::Down(0, {kWidth / 2.0f, 300});
    world->Frame(1.0f / 60);
    engine::PointerInput::Up(0, {kWidth / 2.0f, 300});
    for (int f = 0; f < 12; ++f) world->Frame(1.0f / 60);
  }
  // Seven seconds, so that even the last item has been in the cart for longer than the five
  // seconds an item needs before it counts as resting.
  for (int f = 0; f < 60 * 7; ++f) world->Frame(1.0f / 60);
  Render("stress_test");
  EXPECT_EQ(stress->RestingCount(), 12);
  // The counter's white letters in the banner at the top.
  int ink = 0;
  // Reads 90 rows of 420 columns, 37,800 points, and wants over 300 near white. That proves
  // letters are drawn, not which number they show; RestingCount checks the number.
  for (float y = 40; y < 220; y += 2)
    for (float x = 60; x < kWidth - 60; x += 1) {
      engine::Color c = Pixel(x, y);
      if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) ++ink;
    }
  EXPECT_GT(ink, 300) << "the count of resting items is on screen";
  int changed = 0;
  // Thirteen points across the floor, 20 pixels apart. Three changed ones are enough, because
  // where the items come to rest is left to the physics.
  for (float dx = -120; dx <= 120; dx += 20) {
    engine::Color now = Pixel(floorX + dx, floorY);
    if (!engine::testing_support::Near(now, before, 0.08f)) ++changed;
  }
  EXPECT_GE(changed, 3) << "the pile covers the cart's floor " << Str(before);
}

}  // namespace
}  // namespace game
