/*
 * Drives the admin commands, the reports and the development game setup against a temporary store,
 * and checks exit codes, printed text and what was stored. The fixture opens a new store for each
 * test and repeats every test for each backend. The search for the settings file needs no fixture;
 * it changes the environment and the working folder and puts them back.
 */
#include "server/admin/admin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/store/testing.h"

namespace hqserver {
namespace {

// In milliseconds, on 2023-11-14 in UTC. The session id in the Reports test ends with the same
// instant in seconds.
constexpr int64_t kNow = 1'700'000'000'000;

class AdminTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<testing::TempStore>(GetParam());
    HQ_REQUIRE_BACKEND(*temp_);
    store_ = std::make_unique<Store>(OpenDatabase(temp_->Options()));
  }

  int Admin(std::vector<std::string> args, const std::string& input = "") {
    std::istringstream in(input);
    // Both streams are emptied before each run, so a check after Admin sees the text of the last
    // command only.
    out_.str("");
    err_.str("");
    return RunAdmin(*store_, args, in, out_, err_, kNow);
  }

  std::string File(const std::string& name, const std::string& text) {
    std::string path = temp_->Folder() + "/" + name;
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path is handed out. Using a name again replaces the old content.
    std::ofstream(path) << text;
    return path;
  }

  // Members are destroyed in reverse order, so the store closes before the temporary storage it
  // was opened on goes away.
  std::unique_ptr<testing::TempStore> temp_;
  std::unique_ptr<Store> store_;
  std::ostringstream out_, err_;
};

TEST_P(AdminTest, CreateGameTakesTheSecretFromInputOrFileOnly) {
  EXPECT_EQ(Admin({"create-game", "--id", "12", "--name", "Deep Haul"}, "a-long-secret\n"), 0);
  EXPECT_EQ(out_.str().find("a-long-secret"), std::string::npos);
  EXPECT_EQ(err_.str().find("a-long-secret"), std::string::npos);
  auto g = store_->GetGame(12);
  ASSERT_TRUE(g);
  EXPECT_TRUE(VerifySecret("a-long-secret", g->secret));
  EXPECT_EQ(g->name, "Deep Haul");

  // Game 12 exists by now, so a valid secret still ends with code 1, not the 2 of bad input.
  EXPECT_EQ(Admin({"create-game", "--id", "12"}, "another-secret\n"), 1);
  EXPECT_EQ(Admin({"create-game", "--id", "13", "--secret-file", File("s", "file-secret-1\n")}), 0);
  EXPECT_TRUE(VerifySecret("file-secret-1", store_->GetGame(13)->secret));
  // Five characters, below the minimum of 8.
  EXPECT_EQ(Admin({"create-game", "--id", "14"}, "short\n"), 2);
  EXPECT_EQ(Admin({"create-game", "--id", "0"}, "a-long-secret\n"), 2);
  // There is no way to pass the secret as an argument.
  EXPECT_EQ(Admin({"create-game", "--id", "15", "--secret", "a-long-secret"}, ""), 2);
  EXPECT_FALSE(store_->GetGame(15));

  EXPECT_EQ(Admin({"list-games"}), 0);
  // Game 13 was created without --name and so got the name made from its id.
  EXPECT_EQ(out_.str(), "12\tDeep Haul\tab-tests=0\n13\tgame 13\tab-tests=0\n");
}

TEST_P(AdminTest, SettingsFilesAreValidated) {
  ASSERT_EQ(Admin({"create-game", "--id", "5"}, "a-long-secret\n"), 0);
  EXPECT_EQ(Admin({"set-game-settings", "--id", "5", "--file", File("gs", R"({"trackProgress":false,"minClientVersion":2})")}), 0);
  // The keys come back in alphabetical order, which shows that the parsed form was stored and not
  // the file's own text.
  EXPECT_EQ(store_->GetGame(5)->gameSettings, R"({"minClientVersion":2,"trackProgress":false})");
  EXPECT_EQ(Admin({"set-game-settings", "--id", "5", "--file", File("bad", R"({"trackProgres":false})")}), 2);
  // The message has to name the misspelled key, so the admin can find it in the file.
  EXPECT_NE(err_.str().find("trackProgres"), std::string::npos);
  EXPECT_EQ(Admin({"set-remote-settings", "--id", "5", "--file", File("rs", R"({"speed": 3})")}), 0);
  EXPECT_EQ(store_->GetGame(5)->remoteSettings, R"({"speed":3})");
  EXPECT_EQ(Admin({"set-remote-settings", "--id", "5", "--file", File("rs2", "[1]")}), 2);
  EXPECT_EQ(Admin({"set-ab-tests", "--id", "5", "--file", File("ab", R"([{"id":1,"groups":[{"id":1,"weight":1}]}])")}), 0);
  EXPECT_EQ(Admin({"set-ab-tests", "--id", "5", "--file", File("ab2", R"([{"id":1,"groups":[]}])")}), 2);
  // The JSON is valid but game 6 does not exist, hence 1 where the faulty files give 2.
  EXPECT_EQ(Admin({"set-remote-settings", "--id", "6", "--file", File("rs3", "{}")}), 1);
  EXPECT_EQ(Admin({"set-remote-settings", "--id", "5", "--file", "/nonexistent"}), 2);
  // The id is valid, so this gets past the id check and reaches the unknown-command message.
  EXPECT_EQ(Admin({"frobnicate", "--id", "5"}), 2);
}

TEST_P(AdminTest, Reports) {
  ASSERT_EQ(Admin({"create-game", "--id", "5"}, "a-long-secret\n"), 0);
  DeviceInfo d;
  int64_t a = store_->RegisterDevice(5, "a", d, kNow).playerId;
  int64_t b = store_->RegisterDevice(5, "b", d, kNow).playerId;
  // The two players add up to 3 + 1 + 1 = 5 attempts and 2 wins, a rate of 0.400. The median of
  // 33.75 prints as 33.8 with one decimal.
  store_->AddProgress(5, a, {{"L001", 3, 90, 0}, {"L001", 1, 20, 1}});
  store_->AddProgress(5, b, {{"L001", 1, 40, 1}});
  // One session of 60 seconds with a single ad entry of 0.25, which gives the 60.0 and 0.2500 in
  // the report.
  store_->StoreSessionRecords(5, a, {{std::to_string(a) + "_1700000000", 60, {{"", "NetA", "Banner", 1, 0.25}}}}, kNow);
  Attribution paid;
  paid.organic = false;
  paid.refSource = "netx";
  // Only the first player gets an attribution; the second has none and is counted as Organic.
  store_->SetAttribution(5, a, "{}", paid, kNow);

  std::ostringstream out, err;
  EXPECT_EQ(RunReport(*store_, {"funnel", "--game", "5"}, out, err), 0);
  // a: 110 s over 4 attempts (27.5), b: 40 s over 1; median 33.75.
  EXPECT_EQ(out.str(), "level\tattempts\twins\twin_rate\tmedian_seconds\nL001\t5\t2\t0.400\t33.8\n");
  out.str("");
  EXPECT_EQ(RunReport(*store_, {"sessions", "--game", "5"}, out, err), 0);
  EXPECT_EQ(out.str(), "day\tsessions\tavg_seconds\tad_revenue\n2023-11-14\t1\t60.0\t0.2500\n");
  out.str("");
  EXPECT_EQ(RunReport(*store_, {"installs", "--game", "5"}, out, err), 0);
  EXPECT_EQ(out.str(), "source\tinstalls\nOrganic\t1\nnetx\t1\n");
  // A known report for an unknown game gives 1; an unknown report gives 2 before the game is
  // looked up.
  EXPECT_EQ(RunReport(*store_, {"installs", "--game", "6"}, out, err), 1);
  EXPECT_EQ(RunReport(*store_, {"revenue", "--game", "5"}, out, err), 2);
}

TEST_P(AdminTest, DevGameFollowsTheGamesSettingsFile) {
  std::ostringstream log;
  // The game's own settings file; a game id that is not a number falls back to the known id.
  std::string path = File("settings.json", R"({"hq_base_url": "http://127.0.0.1:8787/hq", "hq_game_id": "dev-game",
                                               "hq_secret_key": "dev-secret-1"})");
  ASSERT_TRUE(EnsureDevGame(*store_, path, 1, log, kNow));
  auto g = store_->GetGame(1);
  ASSERT_TRUE(g);
  EXPECT_TRUE(VerifySecret("dev-secret-1", g->secret));
  EXPECT_EQ(log.str().find("dev-secret-1"), std::string::npos);

  path = File("settings.json", R"({"hq_game_id": 101, "hq_secret_key": "dev-secret-2"})");
  ASSERT_TRUE(EnsureDevGame(*store_, path, 1, log, kNow));
  ASSERT_TRUE(store_->GetGame(101));
  // A mark on the game, to show below that a later EnsureDevGame with another key leaves the other
  // fields alone.
  ASSERT_TRUE(store_->SetRemoteSettings(101, R"({"x":1})", kNow));
  // The id is a string this time and must still find the game created from the integer 101.
  path = File("settings.json", R"({"hq_game_id": "101", "hq_secret_key": "dev-secret-3"})");
  ASSERT_TRUE(EnsureDevGame(*store_, path, 1, log, kNow));
  // An existing game's key is the admin's: a differing file only warns.
  EXPECT_TRUE(VerifySecret("dev-secret-2", store_->GetGame(101)->secret));
  EXPECT_FALSE(VerifySecret("dev-secret-3", store_->GetGame(101)->secret));
  EXPECT_NE(log.str().find("warning: game 101 exists with another secret key"), std::string::npos) << log.str();
  EXPECT_EQ(store_->GetGame(101)->remoteSettings, R"({"x":1})");  // the rest is left to the admin
  // The log has collected every message so far, and the three secrets share this beginning, so one
  // search covers them all.
  EXPECT_EQ(log.str().find("dev-secret"), std::string::npos);

  // This case and the missing file count on DH_SETTING_HQ_SECRET_KEY being unset, because the
  // environment would supply the secret the file lacks.
  EXPECT_FALSE(EnsureDevGame(*store_, File("bad.json", R"({"hq_game_id": 5})"), 1, log, kNow));
  EXPECT_FALSE(EnsureDevGame(*store_, File("bad2.json", "[]"), 1, log, kNow));
  EXPECT_FALSE(EnsureDevGame(*store_, temp_->Folder() + "/missing.json", 1, log, kNow));
}

// Started from any folder, the server finds the game's settings; DH_ASSETS and DH_SETTINGS win.
TEST(DefaultSettingsPathTest, FoundFromAnyFolder) {
  // Copied into strings because the pointers from getenv may not survive the unsetenv and setenv
  // calls below.
  std::string savedAssets = std::getenv("DH_ASSETS") ? std::getenv("DH_ASSETS") : "";
  std::string savedSettings = std::getenv("DH_SETTINGS") ? std::getenv("DH_SETTINGS") : "";
  auto savedFolder = std::filesystem::current_path();
  testing::TempStore temp("sqlite");
  // Away from the starting folder, the relative last resort would fail the checks below, so the
  // path must come from the executable or the build.
  std::filesystem::current_path(temp.Folder());
  unsetenv("DH_ASSETS");
  unsetenv("DH_SETTINGS");
  std::string found = DefaultSettingsPath();
  EXPECT_TRUE(std::filesystem::is_regular_file(found)) << found;
  EXPECT_TRUE(std::filesystem::path(found).is_absolute()) << found;
  // This folder need not exist: a path from the environment is returned unchecked.
  setenv("DH_ASSETS", "/elsewhere/assets", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/elsewhere/assets/settings.json");
  // DH_ASSETS is still set here, so the result shows that DH_SETTINGS comes first.
  setenv("DH_SETTINGS", "/elsewhere/mine.json", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/elsewhere/mine.json");
  // The folder and the variables belong to the whole process, so they are put back for later
  // tests. A variable that was set but empty ends up unset, which DefaultSettingsPath treats the
  // same way.
  std::filesystem::current_path(savedFolder);
  if (savedAssets.empty()) unsetenv("DH_ASSETS"); else setenv("DH_ASSETS", savedAssets.c_str(), 1);
  if (savedSettings.empty()) unsetenv("DH_SETTINGS"); else setenv("DH_SETTINGS", savedSettings.c_str(), 1);
}

// Runs each AdminTest once for every name in kBackends; the name reaches the fixture through
// GetParam.
INSTANTIATE_TEST_SUITE_P(Backends, AdminTest, ::testing::ValuesIn(testing::kBackends));

}  // namespace
}  // namespace hqserver
