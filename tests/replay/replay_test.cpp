// A session recorded with a real HQ server online and a person's touches and
// pause, played back offline with nobody at the device: the same lines, the
// same store and the same picture; one byte of its touches changed and the
// replay parts from it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "engine/platform/test_temp_dir.h"
#include "engine/replay/replay_recording.h"
#include "engine/replay/tape_codec.h"
#include "tests/hq/hq_test_support.h"
#include "tests/support/child_process.h"

namespace {

struct GameRun {
  std::vector<std::string> levels;  // the level lines
  std::string out, errors;
  int exit = -1;
};

GameRun RunGame(std::vector<std::string> args, const std::string& hqUrl = testsupport::kNoHqUrl,
                bool offscreen = false, const std::map<std::string, std::string>& env = {}) {
  testsupport::ProcessOptions options;
  options.args = {DH_GAME_BINARY};
  options.args.insert(options.args.end(), args.begin(), args.end());
  for (const auto& [name, value] : env) options.env[name] = value;
  options.env["DH_SETTING_HQ_BASE_URL"] = hqUrl;
  // The software GL driver's thread storage crashes the leak checker's tracer.
  if (offscreen) {
    options.env["SDL_VIDEODRIVER"] = "offscreen";
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
  }
  testsupport::ProcessResult result = testsupport::RunProcess(options);
  GameRun run;
  for (const std::string& line : result.lines)
    if (line.rfind("level ", 0) == 0) run.levels.push_back(line);
  run.out = result.out;
  run.errors = result.errors;
  run.exit = result.ExitCode();
  return run;
}

// The store's rows. The stats' values are obscured with a key of each run's
// own, so of those rows the keys are compared; their values show in the
// lines (money, level).
std::map<std::string, std::string> StoreRows(const std::string& path) {
  std::map<std::string, std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &statement, nullptr);
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    std::string key = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    const auto* value = sqlite3_column_text(statement, 1);
    rows[key] = key.rfind("ob.", 0) == 0 || !value ? "" : reinterpret_cast<const char*>(value);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Where in the event stream the n-th press of `finger` has its first byte
// after its head (the finger and phase), walking the stream as the recorder
// writes it.
std::size_t NthPress(const std::string& events, int finger, int n) {
  engine::tape::Reader r(events);
  while (!r.AtEnd()) {
    const std::uint8_t head = r.Byte();
    if ((head >> 4) == 15) r.Varint();
    const std::size_t at = r.Position();
    switch (head & 0x0F) {
      case 1: r.Float(); break;
      case 2: r.Signed(); break;
      case 3: {
        // Finger, how its place is written (0: floats, else two whole
        // numbers), phase.
        const std::uint64_t packed = r.Varint();
        if ((packed >> 2) & 3) r.Signed(), r.Signed();
        else r.Float(), r.Float();
        if ((packed & 3) == 0 && static_cast<int>(packed >> 4) == finger && n-- == 0) return at;
        break;
      }
      case 4: r.Varint(); break;
      case 9: r.Varint(), r.Varint(), r.String(), r.String(), r.Varint(), r.Varint(); break;
      case 10: r.Varint(); break;
      case 11: r.Varint(), r.Varint(); break;
      default: break;
    }
  }
  return std::string::npos;
}

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A player with a level behind them: the recording carries that store.
    base = dir.File("base.sqlite");
    GameRun first = RunGame({"--headless", "--levels", "1", "--seed", "3", "--prefs", base});
    ASSERT_EQ(first.exit, 0) << first.errors;
    ASSERT_EQ(first.levels.size(), 1u);
    baseMoney = Field(first.levels[0], "money");
    std::ofstream s(dir.File("script"));
    // A purchase on the upgrade panel as soon as the first level's fade
    // lets a finger reach it (the bot stands back until then); a pause and a
    // lost focus early in that level; a finger held down through its first
    // stretch of rocks, which loses it; and a tap on the claim button as soon
    // as the game-over panel shows it.
    s << "1 tap IncomeButton\n87 pause\n147 resume\n187 hold 3\n287 blur\n317 focus\n587 release 3\n"
         "687 tap ClaimButton\n";
  }
  // A number of a level line ("money=123").
  static long Field(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::stol(line.substr(at + name.size() + 2));
  }
  std::string Prefs(const std::string& name) {
    std::string path = dir.File(name);
    std::filesystem::copy_file(base, path);
    return path;
  }

  engine::testing::TempDir dir;
  std::string base;
  long baseMoney = 0;
};

TEST_F(ReplayTest, ASessionRecordedOnlinePlaysBackOfflineWithTheSameLinesStoreAndPicture) {
  hqtest::HqServer server(dir);
  server.Start();
  const std::string recording = dir.File("session.replay");
  const std::string recordStore = Prefs("record.sqlite");
  GameRun recorded = RunGame({"--record", recording, "--screenshot", dir.File("recorded.png"), "--frames", "6600",
                              "--seed", "11", "--prefs", recordStore, "--input-script", dir.File("script")},
                             server.Url(), true);
  ASSERT_EQ(recorded.exit, 0) << recorded.errors;
  server.Stop();
  ASSERT_GE(recorded.levels.size(), 3u) << recorded.out;
  // The session holds a purchase (the first level's money is the store's
  // plus its reward, less the first income upgrade's price), a lost level and
  // a won one.
  const std::string& firstLevel = recorded.levels[0];
  EXPECT_EQ(Field(firstLevel, "money"), baseMoney + Field(firstLevel, "reward") - 5000) << recorded.out;
  EXPECT_NE(firstLevel.find(" lost "), std::string::npos) << recorded.out;
  EXPECT_NE(recorded.levels[1].find(" won "), std::string::npos) << recorded.out;
  // HQ saw the session: the recording holds its answers.
  engine::ReplayRecording file;
  std::string error;
  ASSERT_TRUE(file.Load(recording, error)) << error;
  EXPECT_FALSE(file.freshInstall);
  EXPECT_EQ(file.seed, 11u);

  // Offline (nothing listens where the replay would send) and nobody at the
  // device: the bot does not play a replay.
  const std::string replayStore = dir.File("replay.sqlite");
  GameRun replayed = RunGame({"--replay", recording, "--screenshot", dir.File("replayed.png"), "--prefs", replayStore},
                             testsupport::kNoHqUrl, true);
  ASSERT_EQ(replayed.exit, 0) << replayed.errors;
  EXPECT_EQ(replayed.levels, recorded.levels);
  EXPECT_EQ(StoreRows(replayStore), StoreRows(recordStore));
  // Headless too, with no renderer and no UI draw list: the window's run is
  // the same run.
  const std::string headlessStore = dir.File("headless.sqlite");
  GameRun headless = RunGame({"--replay", recording, "--headless", "--prefs", headlessStore});
  ASSERT_EQ(headless.exit, 0) << headless.errors;
  EXPECT_EQ(headless.levels, recorded.levels);
  EXPECT_EQ(StoreRows(headlessStore), StoreRows(recordStore));

  int w1, h1, w2, h2, n;
  unsigned char* a = stbi_load(dir.File("recorded.png").c_str(), &w1, &h1, &n, 4);
  unsigned char* b = stbi_load(dir.File("replayed.png").c_str(), &w2, &h2, &n, 4);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(w1, w2);
  ASSERT_EQ(h1, h2);
  long differing = 0;
  for (long i = 0; i < static_cast<long>(w1) * h1 * 4; ++i) differing += a[i] != b[i];
  stbi_image_free(a);
  stbi_image_free(b);
  EXPECT_EQ(differing, 0) << "bytes of the frame that differ";

  // The player's own store is never the replay's.
  GameRun clobber = RunGame({"--replay", recording, "--headless", "--prefs", recordStore});
  EXPECT_EQ(clobber.exit, 2);
}

TEST_F(ReplayTest, OneByteOfATouchChangedAndTheReplayParts) {
  const std::string recording = dir.File("session.replay");
  GameRun recorded = RunGame({"--headless", "--record", recording, "--levels", "3", "--seed", "4", "--prefs",
                              Prefs("record.sqlite"), "--input-script", dir.File("script"), "--state-log",
                              dir.File("recorded.state")});
  ASSERT_EQ(recorded.exit, 0) << recorded.errors;
  ASSERT_EQ(recorded.levels.size(), 3u);

  // The replay is the recorded run itself, checkpoint for checkpoint (the
  // bot that played it is no part of the state), not only a run like it.
  GameRun same = RunGame({"--replay", recording, "--headless", "--state-log", dir.File("replayed.state")});
  ASSERT_EQ(same.exit, 0) << same.errors;
  EXPECT_EQ(same.levels, recorded.levels);
  const std::string recordedState = Read(dir.File("recorded.state"));
  EXPECT_GT(std::count(recordedState.begin(), recordedState.end(), '\n'), 1000);
  EXPECT_TRUE(recordedState == Read(dir.File("replayed.state")));
  GameRun verify = RunGame({"--replay", recording, "--verify"});
  EXPECT_EQ(verify.exit, 0) << verify.out << verify.errors;
  EXPECT_NE(verify.out.find("agree"), std::string::npos) << verify.out;

  // The checker can fail: with one body of the second replay nudged after
  // frame 600 (the test hook of --verify), the first checkpoint after it is
  // where they part, and the nudged object is among those listed.
  GameRun nudged = RunGame({"--replay", recording, "--verify"}, testsupport::kNoHqUrl, false,
                           {{"DH_REPLAY_PERTURB_FRAME", "600"}});
  EXPECT_EQ(nudged.exit, 4) << nudged.out << nudged.errors;
  const std::size_t named = nudged.errors.find("nudged '");
  ASSERT_NE(named, std::string::npos) << nudged.errors;
  const std::string object = nudged.errors.substr(named + 8, nudged.errors.find('\'', named + 8) - named - 8);
  // The checkpoints come each second: the first from frame 600 on is one
  // of the next 60.
  const std::size_t first = nudged.out.find("differ first at frame ");
  ASSERT_NE(first, std::string::npos) << nudged.out;
  const long at = std::stol(nudged.out.substr(first + 22));
  EXPECT_GE(at, 600) << nudged.out;
  EXPECT_LE(at, 660) << nudged.out;
  EXPECT_NE(nudged.out.find("/" + object + "#"), std::string::npos) << object << "\n" << nudged.out;

  // The script's tap on the upgrade goes down as a move: that purchase never
  // was (the tap's finger is the script's own, 7).
  engine::ReplayRecording file;
  std::string error;
  ASSERT_TRUE(file.Load(recording, error)) << error;
  const std::size_t touch = NthPress(file.events, 7, 0);
  ASSERT_NE(touch, std::string::npos);
  const std::string before = file.Encode();
  file.events[touch] = static_cast<char>(file.events[touch] + 1);  // phase Down -> Move
  const std::string after = file.Encode();
  ASSERT_EQ(before.size(), after.size());
  int changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  ASSERT_EQ(changed, 1);
  const std::string damaged = dir.File("changed.replay");
  Write(damaged, after);
  GameRun parted = RunGame({"--replay", damaged, "--headless"});
  EXPECT_NE(parted.levels, recorded.levels);
}

// A fresh install takes its start date and the randomness of its new ids
// from outside: the recording keeps both, and its replay ends with the
// recorded run's store.
TEST_F(ReplayTest, AFreshInstallReplaysWithTheRecordedStartDateAndIds) {
  const std::string recording = dir.File("fresh.replay");
  const std::string recordStore = dir.File("fresh.sqlite");
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  GameRun recorded = RunGame({"--headless", "--record", recording, "--levels", "1", "--prefs", recordStore});
  ASSERT_EQ(recorded.exit, 0) << recorded.errors;
  engine::ReplayRecording file;
  std::string error;
  ASSERT_TRUE(file.Load(recording, error)) << error;
  EXPECT_TRUE(file.freshInstall);
  const long long start = std::atoll(file.Setting("start_utc_ms").c_str());
  EXPECT_GE(start, now);
  EXPECT_LT(start, now + 60'000);
  EXPECT_FALSE(file.Setting("id_seed").empty());

  const std::string replayStore = dir.File("fresh-replay.sqlite");
  GameRun replayed = RunGame({"--replay", recording, "--headless", "--prefs", replayStore});
  ASSERT_EQ(replayed.exit, 0) << replayed.errors;
  EXPECT_EQ(replayed.levels, recorded.levels);
  const auto rows = StoreRows(replayStore);
  EXPECT_TRUE(rows.count("hqDeviceId"));
  EXPECT_EQ(rows, StoreRows(recordStore));
}

TEST_F(ReplayTest, ARecordingOfAnotherBuildIsRefusedNamingBoth) {
  const std::string recording = dir.File("session.replay");
  ASSERT_EQ(RunGame({"--headless", "--record", recording, "--frames", "30", "--prefs", Prefs("r.sqlite")}).exit, 0);
  engine::ReplayRecording file;
  std::string error;
  ASSERT_TRUE(file.Load(recording, error)) << error;
  const std::string ours = file.buildId;
  file.buildId = "gcc 1.0 0123456789abcdef";
  ASSERT_TRUE(file.Save(recording, error)) << error;
  GameRun refused = RunGame({"--replay", recording, "--headless"});
  EXPECT_EQ(refused.exit, 2);
  EXPECT_TRUE(refused.levels.empty());
  EXPECT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1) << refused.errors;
  EXPECT_NE(refused.errors.find("gcc 1.0 0123456789abcdef"), std::string::npos) << refused.errors;
  EXPECT_NE(refused.errors.find(ours), std::string::npos) << refused.errors;
}

// In debug mode a run's first error saves the run up to it, once, in the
// replays folder beside the store: offline, HQ's initialisation fails
// early and the errors that follow it save nothing more. The file replays,
// meeting the same error. Without debug mode no file is written.
TEST(ReplayOnErrorRun, TheFirstErrorOfADebugModeRunSavesOneReplayThatPlaysBack) {
  engine::testing::TempDir dir;
  const std::filesystem::path replays = dir.Path() / "replays";
  auto filesIn = [](const std::filesystem::path& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) files.push_back(entry.path().string());
    return files;
  };

  GameRun quiet = RunGame({"--headless", "--levels", "1", "--seed", "3", "--prefs", dir.File("quiet.sqlite")});
  ASSERT_EQ(quiet.exit, 0) << quiet.errors;
  EXPECT_TRUE(filesIn(replays).empty());

  GameRun debug = RunGame({"--headless", "--log", "--levels", "2", "--seed", "3", "--prefs", dir.File("p.sqlite")});
  ASSERT_EQ(debug.exit, 0) << debug.errors;
  ASSERT_EQ(debug.levels.size(), 2u);
  const std::string error = "Initialization FAILED!";
  ASSERT_NE(debug.errors.find(error), std::string::npos) << debug.errors;
  // More errors came after the first; one file all the same.
  EXPECT_NE(debug.errors.find("[error]", debug.errors.find(error) + error.size()), std::string::npos) << debug.errors;
  const auto files = filesIn(replays);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(debug.errors.find("saved: " + files[0]), std::string::npos) << debug.errors;

  engine::ReplayRecording saved;
  std::string loadError;
  ASSERT_TRUE(saved.Load(files[0], loadError)) << loadError;
  // The run up to the error, not the two levels after it.
  EXPECT_GT(saved.frames, 0);
  EXPECT_LT(saved.frames, 600);
  GameRun replayed = RunGame({"--replay", files[0], "--headless", "--log", "--prefs", dir.File("replayed.sqlite")});
  ASSERT_EQ(replayed.exit, 0) << replayed.errors;
  EXPECT_NE(replayed.errors.find(error), std::string::npos) << replayed.errors;
  // A replay keeps no replay of its own.
  EXPECT_EQ(filesIn(replays).size(), 1u);
}

}  // namespace
