// The game executable run headless as a player's device would run it: its
// progress survives restarts, and a kill -9 at any moment leaves a store that
// opens and keeps what was saved before the kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

// A reader of the screenshots, private to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "engine/platform/test_temp_dir.h"
#include "tests/support/child_process.h"

namespace {

struct GameRun {
  std::vector<std::string> lines;  // stdout
  std::string errors;              // stderr
  int status = 0;
};

// Runs the game with the arguments; with killAfter > 0 it is SIGKILLed once
// it has printed that many lines. With a working folder, it starts there and
// is not told where its assets are. It reaches no HQ (testsupport's runner
// gives it an address where nothing listens): it starts as it does offline,
// whatever server runs on this machine.
GameRun RunGame(std::vector<std::string> args, int killAfter = 0, const char* videoDriver = nullptr,
                const char* workingDir = nullptr) {
  testsupport::ProcessOptions options;
  options.args = {DH_GAME_BINARY};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.killAfterLines = killAfter;
  // Leaks are checked here too: the sanitizer build keeps the GL driver
  // loaded to the end, so what it holds is no false report.
  if (videoDriver) options.env["SDL_VIDEODRIVER"] = videoDriver;
  if (workingDir) {
    options.workingDir = workingDir;
    options.env["DH_ASSETS"] = std::nullopt;
  }
  testsupport::ProcessResult result = testsupport::RunProcess(options);
  GameRun run;
  run.lines = std::move(result.lines);
  run.errors = std::move(result.errors);
  run.status = result.status;
  return run;
}

int LevelOf(const std::string& line) {
  int level = 0;
  std::sscanf(line.c_str(), "level %d", &level);
  return level;
}

// A level's line without the reward and the money after it; those two go to
// `reward` and `money` (-1 when the line has none).
std::string WithoutPay(const std::string& line, long long* reward = nullptr, long long* money = nullptr) {
  static const std::regex pay(R"( reward=(\d+) money=(\d+)\n$)");
  std::smatch m;
  if (reward) *reward = -1;
  if (money) *money = -1;
  if (!std::regex_search(line, m, pay)) return line;
  if (reward) *reward = std::stoll(m[1]);
  if (money) *money = std::stoll(m[2]);
  return line.substr(0, static_cast<std::size_t>(m.position(0))) + "\n";
}

}  // namespace

TEST(HeadlessGameTest, PlaysTheCycleAndKeepsProgressAcrossRuns) {
  engine::testing::TempDir dir;
  std::string prefs = dir.File("prefs.sqlite");
  GameRun first = RunGame({"--headless", "--levels", "4", "--prefs", prefs, "--auto", "alternate", "--level-seconds", "0.5"});
  ASSERT_EQ(first.status, 0) << first.errors;
  ASSERT_EQ(first.lines.size(), 4u) << first.errors;
  EXPECT_EQ(WithoutPay(first.lines[0]), "level 1 Level_A won items=0 cart=0\n");
  EXPECT_EQ(WithoutPay(first.lines[1]), "level 2 Level_B lost items=0 cart=0\n");
  EXPECT_EQ(WithoutPay(first.lines[2]), "level 2 Level_B won items=0 cart=0\n");
  EXPECT_EQ(WithoutPay(first.lines[3]), "level 3 Level_C lost items=0 cart=0\n");
  // Each game-over panel pays its reward (100 to 199 for an empty cart at
  // income 1) into the money, which the next run starts from.
  long long money = 0;
  for (const auto& line : first.lines) {
    long long reward = 0, after = 0;
    WithoutPay(line, &reward, &after);
    EXPECT_GE(reward, 100) << line;
    EXPECT_LE(reward, 199) << line;
    EXPECT_EQ(after, money + reward) << line;
    money = after;
  }
  GameRun second = RunGame({"--headless", "--levels", "1", "--prefs", prefs, "--auto", "won"});
  ASSERT_EQ(second.lines.size(), 1u) << second.errors;
  long long reward = 0, after = 0;
  EXPECT_EQ(WithoutPay(second.lines[0], &reward, &after), "level 3 Level_C won items=0 cart=0\n")
      << "the stored level is played again";
  EXPECT_EQ(after, money + reward) << "with the money kept";
  EXPECT_EQ(RunGame({"--headless", "--levels", "x"}).status >> 8, 2) << "bad arguments exit with 2";
}

TEST(HeadlessGameTest, AKillAtAnyMomentLeavesAStoreThatOpensWithWhatWasSaved) {
  engine::testing::TempDir dir;
  std::string prefs = dir.File("prefs.sqlite");
  GameRun setup = RunGame({"--headless", "--levels", "3", "--prefs", prefs, "--auto", "won", "--level-seconds", "0.2"});
  ASSERT_EQ(setup.lines.size(), 3u);
  int saved = LevelOf(setup.lines.back()) + 1;  // the level quitting saved
  for (int killAfter : {1, 7, 20, 45}) {
    // Short levels: the 15-second save runs several times before the kill.
    // Frames of 0.05 s: each level's claim flies its coins for a few seconds.
    GameRun killed = RunGame(
        {"--headless", "--prefs", prefs, "--auto", "won", "--level-seconds", "0.1", "--dt", "0.05"}, killAfter);
    ASSERT_TRUE(WIFSIGNALED(killed.status)) << killAfter;
    ASSERT_GE(LevelOf(killed.lines.front()), saved);
    GameRun after = RunGame({"--headless", "--levels", "1", "--prefs", prefs, "--auto", "lost"});
    ASSERT_EQ(after.status, 0) << after.errors;
    EXPECT_EQ(after.errors.find("not a valid preference store"), std::string::npos) << after.errors;
    ASSERT_EQ(after.lines.size(), 1u);
    int level = LevelOf(after.lines[0]);
    EXPECT_GE(level, saved) << "nothing saved before the kill is lost";
    EXPECT_LE(level, LevelOf(killed.lines.back()) + 1);
    saved = level;
  }
}

TEST(HeadlessGameTest, StartedFromAnotherFolderItFindsItsAssets) {
  engine::testing::TempDir dir;
  GameRun run = RunGame({"--headless", "--levels", "1", "--prefs", dir.File("prefs.sqlite"), "--auto", "won"}, 0,
                        nullptr, dir.Path().c_str());
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_EQ(run.lines.size(), 1u) << run.errors;
  EXPECT_EQ(WithoutPay(run.lines[0]), "level 1 Level_A won items=0 cart=0\n");
  EXPECT_EQ(run.errors.find("Settings"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("obscure_key"), std::string::npos) << run.errors;
}

TEST(HeadlessGameTest, OffscreenScreenshotOfAGivenFrame) {
  engine::testing::TempDir dir;
  std::string png = dir.File("frame.png");
  GameRun run = RunGame({"--prefs", dir.File("prefs.sqlite"), "--screenshot", png, "--frames", "40"}, 0, "offscreen");
  if (run.errors.find("no window") != std::string::npos) GTEST_SKIP() << run.errors;
  ASSERT_EQ(run.status, 0) << run.errors;
  FILE* f = std::fopen(png.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char signature[8] = {};
  EXPECT_EQ(std::fread(signature, 1, 8, f), 8u);
  std::fclose(f);
  EXPECT_EQ(signature[1], 'P');
  EXPECT_EQ(signature[2], 'N');
  EXPECT_EQ(signature[3], 'G');
}

TEST(HeadlessGameTest, TheBotPlaysAndReportsItemsCartValueAndThePaidReward) {
  engine::testing::TempDir dir;
  GameRun run = RunGame({"--headless", "--autoplay", "--levels", "2", "--seed", "1", "--prefs", dir.File("p.sqlite")});
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_EQ(run.lines.size(), 2u) << run.errors;
  const std::regex line(
      R"(level (\d+) (Level_[A-Z]) (won|lost) items=(\d+) cart=(\d+) reward=(\d+) money=(\d+)\n)");
  int collected = 0;
  long long money = 0;
  for (const auto& l : run.lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    if (m[3] == "won" && std::stoi(m[4]) > 0 && std::stoll(m[5]) > 0) {
      ++collected;
      // A win pays income (1) times the base reward plus the cart.
      EXPECT_GE(std::stoll(m[6]), std::stoll(m[5]) + 100) << l;
      EXPECT_LE(std::stoll(m[6]), std::stoll(m[5]) + 199) << l;
    }
    EXPECT_EQ(std::stoll(m[7]), money + std::stoll(m[6])) << l;
    money = std::stoll(m[7]);
  }
  EXPECT_EQ(run.lines[0].rfind("level 1 Level_A ", 0), 0u) << run.lines[0];
  EXPECT_GE(collected, 1) << "the bot wins a level with items in the cart";
  EXPECT_EQ(run.errors.find("[error]"), std::string::npos) << "a level plays without a console error:\n" << run.errors;
}

// Near-white pixels in the middle of the screen, where the tap hint's hand
// and text show (the sand, meadow and character have next to none).
int HintInk(const std::vector<unsigned char>& rgb, int w, int h) {
  int n = 0;
  for (int y = h * 35 / 100; y < h * 70 / 100; ++y)
    for (int x = w / 5; x < w * 4 / 5; ++x) {
      const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      n += p[0] > 235 && p[1] > 235 && p[2] > 235;
    }
  return n;
}

// Two moments of a run in progress, drawn offscreen by the real renderer while
// the bot plays: the scene is full of colour (soil, meadow, sky, cart) and it
// moves between the two frames.
TEST(HeadlessGameTest, ScreenshotsOfARunInProgressShowAMovingColourfulScene) {
  engine::testing::TempDir dir;
  struct Shot {
    std::vector<unsigned char> rgb;
    int w = 0, h = 0;
  };
  auto take = [&](int frames) {
    Shot shot;
    std::string png = dir.File("run_" + std::to_string(frames) + ".png");
    GameRun run = RunGame({"--prefs", dir.File("p" + std::to_string(frames) + ".sqlite"), "--seed", "1", "--screenshot",
                           png, "--frames", std::to_string(frames)},
                          0, "offscreen");
    if (run.errors.find("no window") != std::string::npos) return shot;
    EXPECT_EQ(run.status, 0) << run.errors;
    int n = 0;
    unsigned char* data = stbi_load(png.c_str(), &shot.w, &shot.h, &n, 3);
    if (data) {
      shot.rgb.assign(data, data + static_cast<std::size_t>(shot.w) * shot.h * 3);
      stbi_image_free(data);
    }
    return shot;
  };
  Shot a = take(380), b = take(420);
  if (a.rgb.empty() && b.rgb.empty()) GTEST_SKIP() << "no offscreen context";
  ASSERT_FALSE(a.rgb.empty());
  ASSERT_EQ(a.rgb.size(), b.rgb.size());
  std::set<int> buckets;
  int soil = 0, grass = 0, changed = 0;
  const std::size_t pixels = a.rgb.size() / 3;
  for (std::size_t i = 0; i < pixels; ++i) {
    int r = a.rgb[3 * i], g = a.rgb[3 * i + 1], bl = a.rgb[3 * i + 2];
    buckets.insert((r / 32) * 64 + (g / 32) * 8 + bl / 32);
    if (r > 200 && g > 150 && g < 215 && bl > 90 && bl < 160) ++soil;
    if (g > 170 && r < 170 && bl < 120) ++grass;
    int d = std::abs(r - b.rgb[3 * i]) + std::abs(g - b.rgb[3 * i + 1]) + std::abs(bl - b.rgb[3 * i + 2]);
    if (d > 30) ++changed;
  }
  EXPECT_GT(buckets.size(), 40u) << "a scene of many colours, not an empty frame";
  EXPECT_GT(soil, static_cast<int>(pixels / 60)) << "the sandy track";
  EXPECT_GT(grass, static_cast<int>(pixels / 20)) << "the meadows";
  EXPECT_GT(changed, static_cast<int>(pixels / 50)) << "the run moves on between the two frames";
  EXPECT_LT(HintInk(a.rgb, a.w, a.h), static_cast<int>(pixels / 2000)) << "the bot's first press took the tap hint away";

  // Nobody plays: the level waits for its first tap under the hint.
  std::string png = dir.File("hint.png");
  GameRun run = RunGame({"--prefs", dir.File("hint.sqlite"), "--auto", "off", "--screenshot", png, "--frames", "90"}, 0,
                        "offscreen");
  ASSERT_EQ(run.status, 0) << run.errors;
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr);
  std::vector<unsigned char> hint(data, data + static_cast<std::size_t>(w) * h * 3);
  stbi_image_free(data);
  EXPECT_GT(HintInk(hint, w, h), w * h / 200) << "the hand and \"Tap To Start\" at the start of a level";
}
