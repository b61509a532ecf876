/*
 * Checks the lookup order, the typed parsing, the fallbacks and the hiding of sensitive values
 * against small JSON files written to a temporary folder, then checks the settings file that ships
 * with the assets. Settings keeps its state for the whole process, so the tests lean on Reset to
 * keep one from seeing another's values. The fixture does this around each of its tests; the
 * ShippedSettingsTest cases use no fixture and call it themselves.
 */
#include "engine/platform/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/debug.h"
#include "engine/platform/asset_root.h"
#include "engine/platform/test_temp_dir.h"

namespace engine {
namespace {

using engine::testing::ScopedEnv;
using engine::testing::TempDir;

// Gives each test a freshly loaded file with one entry per case the getters tell apart: native
// JSON types, numbers and flags spelled as text, a sensitive name, an object and a null.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::Reset();
    _file = _dir.File("settings.json");
    Write(_file, R"({
      "hq_base_url": "http://127.0.0.1:8787/hq",
      "retries": 3,
      "enabled": true,
      "ratio": 0.5,
      "count_text": "42",
      "flag_text": "off",
      "hq_secret_key": "s3cr3t-value",
      "nested": {"a": 1},
      "nothing": null
    })");
    // An assertion rather than an expectation: if the load failed, the test body would only be
    // reading defaults.
    ASSERT_TRUE(Settings::Load(_file));
  }
  void TearDown() override { Settings::Reset(); }

  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a Load reads it.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

  TempDir _dir;
  std::string _file;
};

TEST_F(SettingsTest, ReadsTypedValuesFromTheFile) {
  EXPECT_EQ(Settings::GetString("hq_base_url"), "http://127.0.0.1:8787/hq");
  EXPECT_EQ(Settings::GetInt("retries", -1), 3);
  EXPECT_EQ(Settings::GetInt("count_text", -1), 42);
  EXPECT_TRUE(Settings::GetBool("enabled", false));
  EXPECT_FALSE(Settings::GetBool("flag_text", true));
  // A JSON number read as a string comes back in its JSON spelling.
  EXPECT_EQ(Settings::GetString("retries"), "3");
  EXPECT_EQ(Settings::LoadedPath(), _file);

  // Absent, null and structured values are not settings: the default answers.
  for (const char* key : {"missing", "nothing", "nested"}) {
    EXPECT_FALSE(Settings::HasKey(key)) << key;
    EXPECT_EQ(Settings::GetString(key, "dflt"), "dflt") << key;
    EXPECT_EQ(Settings::GetInt(key, 7), 7) << key;
  }
}

// The defaults differ from what a sloppy parse would give: reading "0.5" up to the dot would yield
// 0, not 9. Each of the three lookups must log its own warning.
TEST_F(SettingsTest, ValuesOfTheWrongShapeFallBackToTheDefaultWithAWarning) {
  LogCapture log;
  EXPECT_EQ(Settings::GetInt("ratio", 9), 9);
  EXPECT_EQ(Settings::GetInt("hq_base_url", 9), 9);
  EXPECT_TRUE(Settings::GetBool("hq_base_url", true));
  EXPECT_EQ(log.OfType(LogType::Warning).size(), 3u);
  EXPECT_TRUE(log.Contains(LogType::Warning, "\"ratio\""));
}

TEST_F(SettingsTest, EnvironmentOverridesTheFileAndSetOverridesBoth) {
  EXPECT_EQ(Settings::EnvironmentName("hq_base_url"), "DH_SETTING_HQ_BASE_URL");
  EXPECT_EQ(Settings::EnvironmentName("a.b-c"), "DH_SETTING_A_B_C");

  ScopedEnv url("DH_SETTING_HQ_BASE_URL", "http://10.0.0.1/hq");
  ScopedEnv retries("DH_SETTING_RETRIES", "11");
  // This key is not in the file, so the environment has to be able to supply a setting alone, not
  // just replace one.
  ScopedEnv fresh("DH_SETTING_ONLY_IN_ENV", "yes");
  EXPECT_EQ(Settings::GetString("hq_base_url"), "http://10.0.0.1/hq");
  EXPECT_EQ(Settings::GetInt("retries"), 11);
  EXPECT_TRUE(Settings::GetBool("only_in_env"));

  Settings::Set("hq_base_url", "http://test/hq");
  EXPECT_EQ(Settings::GetString("hq_base_url"), "http://test/hq");
  // Removing the override uncovers the environment's value again, not the file's, because Set
  // never touched the other sources.
  Settings::Unset("hq_base_url");
  EXPECT_EQ(Settings::GetString("hq_base_url"), "http://10.0.0.1/hq");
}

TEST_F(SettingsTest, BrokenOrMissingFileLogsItsPathAndLeavesDefaults) {
  const std::string broken = _dir.File("broken.json");
  Write(broken, "{ \"hq_game_id\": ");
  const std::string notObject = _dir.File("list.json");
  Write(notObject, "[1, 2]");
  // The three paths fail at different points: a syntax error, valid JSON that is not an object,
  // and a file that cannot be read. The fixture's file was loaded before, so getting "dflt" also
  // shows that a failed load discards the earlier values.
  for (const std::string& path : {broken, notObject, _dir.File("absent.json")}) {
    LogCapture log;
    EXPECT_FALSE(Settings::Load(path));
    EXPECT_TRUE(log.Contains(LogType::Error, path)) << path;
    EXPECT_EQ(Settings::GetString("hq_base_url", "dflt"), "dflt") << path;
  }
}

TEST_F(SettingsTest, SecretsAndKeysNeverReachTheLog) {
  // The mixed-case names check that the match ignores case, and "KEYRING" that it need not be a
  // whole word.
  for (const char* name : {"hq_secret_key", "obscure_key", "attribution_dev_key", "Client_SECRET", "KEYRING"})
    EXPECT_TRUE(Settings::IsSensitive(name)) << name;
  for (const char* name : {"hq_base_url", "hq_game_id", "store_prefix_android"})
    EXPECT_FALSE(Settings::IsSensitive(name)) << name;

  LogCapture log;
  // The stored text is neither an integer nor a boolean, so both calls take the warning path, the
  // one that could print the value.
  EXPECT_EQ(Settings::GetInt("hq_secret_key", 5), 5);
  EXPECT_FALSE(Settings::GetBool("hq_secret_key", false));
  // Repeats the check with a value from the environment, since the hiding depends on the key's
  // name and not on the source.
  ScopedEnv env("DH_SETTING_OBSCURE_KEY", "env-secret-value");
  EXPECT_EQ(Settings::GetInt("obscure_key", 1), 1);
  // Without this count the loop below would pass on an empty log and prove nothing.
  ASSERT_EQ(log.Entries().size(), 3u);
  for (const auto& entry : log.Entries()) {
    EXPECT_EQ(entry.message.find("s3cr3t-value"), std::string::npos) << entry.message;
    EXPECT_EQ(entry.message.find("env-secret-value"), std::string::npos) << entry.message;
  }
  // Other settings do show their value, which is what makes the warning useful.
  Settings::GetInt("hq_base_url", 0);
  EXPECT_TRUE(log.Contains("http://127.0.0.1:8787/hq"));
}

TEST_F(SettingsTest, FirstLookupLoadsTheFileNamedByTheEnvironment) {
  const std::string other = _dir.File("other.json");
  Write(other, R"({"hq_game_id": "from-env-file"})");
  ScopedEnv env("DH_SETTINGS", other.c_str());
  // The fixture has already loaded a file, so without this Reset the lookup would find it loaded
  // and never consult DH_SETTINGS.
  Settings::Reset();
  EXPECT_EQ(Settings::GetString("hq_game_id"), "from-env-file");
  EXPECT_EQ(Settings::LoadedPath(), other);
}

// Pins values in the real settings file, so changing one of them there means changing it here too.
TEST(ShippedSettingsTest, HoldTheBuildsSettings) {
  Settings::Reset();
  // DH_SETTINGS must not name a file here, or DefaultPath would return that one instead of the
  // shipped file.
  ScopedEnv env("DH_SETTINGS", nullptr);
  ASSERT_TRUE(Settings::Load(Settings::DefaultPath())) << Settings::DefaultPath();
  EXPECT_EQ(Settings::GetString("hq_base_url"), "http://127.0.0.1:8787/hq");
  EXPECT_EQ(Settings::GetString("hq_game_id"), "1");
  EXPECT_EQ(Settings::GetString("store_prefix_android"), "https://play.google.com/store/apps/details?id=");
  EXPECT_EQ(Settings::GetString("application_identifier"), "com.studio.deephaul");
  EXPECT_EQ(Settings::GetString("application_version"), "0.1");
  // These are only checked for being present, and a failure prints the name, not the value.
  for (const char* key : {"hq_secret_key", "obscure_key", "attribution_dev_key"})
    EXPECT_FALSE(Settings::GetString(key).empty()) << key;
  Settings::Reset();
}

// Changes the working folder for one scope and goes back to the old one.
class ScopedWorkingDirectory {
 public:
  // The old folder is saved in the initializer list, before the body changes it.
  explicit ScopedWorkingDirectory(const std::filesystem::path& dir) : _old(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedWorkingDirectory() { std::filesystem::current_path(_old); }

 private:
  std::filesystem::path _old;
};

// Runs the same lookup twice from an unrelated folder: first with DH_ASSETS out of the way, when
// the shipped file must be found, then with it naming the temporary folder.
TEST(ShippedSettingsTest, AreFoundFromAnyWorkingFolderAndDhAssetsOverrides) {
  TempDir elsewhere;
  // Declared after the temporary folder, so it is destroyed first and the process has left that
  // folder before the TempDir goes away.
  ScopedWorkingDirectory cwd(elsewhere.Path());
  ScopedEnv settings("DH_SETTINGS", nullptr);
  {
    ScopedEnv assets("DH_ASSETS", nullptr);
    Settings::Reset();
    LogCapture log;
    EXPECT_FALSE(Settings::GetString("obscure_key").empty()) << Settings::LoadedPath();
    // A failed load would have logged an error, so an empty log shows that the file was found and
    // parsed.
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(AssetRoot::Path()) / "scenes"));
  }
  // Written only now, so during the first half the working folder held no settings.json that could
  // have answered by accident.
  std::ofstream(elsewhere.File("settings.json")) << R"({"obscure_key": "from-dh-assets"})";
  ScopedEnv assets("DH_ASSETS", elsewhere.Path().c_str());
  // Forgets the shipped file; the next lookup then works out the default path again, this time
  // under DH_ASSETS.
  Settings::Reset();
  EXPECT_EQ(Settings::GetString("obscure_key"), "from-dh-assets");
  EXPECT_EQ(AssetRoot::Path(), elsewhere.Path().string());
  // Drops the values read from the temporary folder so that later tests do not see them.
  Settings::Reset();
}

}  // namespace
}  // namespace engine
