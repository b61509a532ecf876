/*
 * Exercises the sealed store against a real database file in a temporary folder. The fixture sets
 * the obscuring key, opens the store and counts TamperingDetected events, so a test can tell a
 * value that failed its check from one that is absent or of another type. Tests write through
 * ObscuredPrefs and then reach beneath it through PlayerPrefs, with StoredKey as the link between
 * the two, to inspect, damage or replace entries.
 */
#include "engine/platform/obscured_prefs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "engine/core/debug.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "engine/platform/test_temp_dir.h"

namespace engine {
namespace {

using engine::testing::ScopedEnv;
using engine::testing::TempDir;

class ObscuredPrefsTest : public ::testing::Test {
 protected:
  // The key has to be set before a value is stored or read, since names and seals are derived from
  // it on each call. The earlier-form entries below also depend on this exact text.
  void SetUp() override {
    Settings::Set("obscure_key", "test-obscure-key");
    _path = _dir.File("prefs.sqlite");
    ASSERT_TRUE(PlayerPrefs::Open(_path));
    _token = ObscuredPrefs::TamperingDetected.Add([this] { ++_tamperings; });
  }
  // The event is static and the handler captures this fixture, so it must be removed before the
  // fixture goes away. Closing here also keeps the store from staying open into the next test.
  void TearDown() override {
    ObscuredPrefs::TamperingDetected.Remove(_token);
    PlayerPrefs::Close();
    Settings::Reset();
  }

  // Commits may still sit in the write-ahead log, so both files are searched. A log that does not
  // exist adds nothing.
  std::string FileBytes() {
    std::string all;
    for (const char* suffix : {"", "-wal"}) {
      std::ifstream in(_path + suffix, std::ios::binary);
      all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
  }

  TempDir _dir;
  // Must follow _dir, which its initializer uses: members are built in declaration order. DH_PREFS
  // decides the default path, so a lazy open would land in this folder and not in the user's own
  // store.
  ScopedEnv _prefsEnv{"DH_PREFS", _dir.File("lazy.sqlite").c_str()};
  std::string _path;
  EventToken _token = 0;
  int _tamperings = 0;
};

TEST_F(ObscuredPrefsTest, EveryTypeReadsBackAfterReopening) {
  ObscuredPrefs::SetInt("CurrencyAmount", std::numeric_limits<std::int32_t>::min());
  ObscuredPrefs::SetInt("PlayerLevel", 17);
  ObscuredPrefs::SetLong("LastSave", std::numeric_limits<std::int64_t>::max());
  // Negative zero equals zero in a plain comparison, which is why the check below compares bit
  // patterns.
  ObscuredPrefs::SetFloat("Volume", -0.0f);
  ObscuredPrefs::SetFloat("Nan", std::numeric_limits<float>::quiet_NaN());
  ObscuredPrefs::SetBool("Sound", true);
  ObscuredPrefs::SetBool("Music", false);
  ObscuredPrefs::SetString("Empty", "");
  // The explicit length 9 keeps the text after the embedded NUL, where a plain literal would end.
  ObscuredPrefs::SetString("PiecesData", std::string("[1,2,\0,3]", 9) + std::string(5000, 'p'));
  // Reopening makes the reads below come from the file and not from the connection that wrote
  // them.
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(_path));

  EXPECT_EQ(ObscuredPrefs::GetInt("CurrencyAmount"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(ObscuredPrefs::GetInt("PlayerLevel"), 17);
  EXPECT_EQ(ObscuredPrefs::GetLong("LastSave"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(std::bit_cast<std::uint32_t>(ObscuredPrefs::GetFloat("Volume", 1.0f)), std::bit_cast<std::uint32_t>(-0.0f));
  EXPECT_TRUE(std::isnan(ObscuredPrefs::GetFloat("Nan")));
  EXPECT_TRUE(ObscuredPrefs::GetBool("Sound", false));
  EXPECT_FALSE(ObscuredPrefs::GetBool("Music", true));
  // The default differs from the stored value, so an empty string that read as absent would show;
  // the two bools above work the same way.
  EXPECT_EQ(ObscuredPrefs::GetString("Empty", "dflt"), "");
  EXPECT_EQ(ObscuredPrefs::GetString("PiecesData"), std::string("[1,2,\0,3]", 9) + std::string(5000, 'p'));
  EXPECT_TRUE(ObscuredPrefs::HasKey("PlayerLevel"));
  EXPECT_EQ(_tamperings, 0);
}

TEST_F(ObscuredPrefsTest, KeysAndValuesStoredByEarlierBuildsStayReadable) {
  // Written by the earlier form of the store with "test-obscure-key".
  struct Stored {
    const char* name;
    const char* key;
    const char* value;
  };
  // Neither value starts with "s1.", so OpenStored hands both to OpenEarlierForm.
  const Stored level{"PlayerLevel", "ob.af6507742b79bbd2", "72b7e4ac0e017ed65291ce4f119fad3d7b795e2540"};
  const Stored name{"Name", "ob.e2e3aff5829c29c2", "73b7e4ac0e017ed65779516f38295ee6032847789d25ade0b2a9"};
  for (const Stored& s : {level, name}) {
    // If the derivation of names changed, old entries would still be in the file but no longer be
    // found.
    EXPECT_EQ(ObscuredPrefs::StoredKey(s.name), s.key);
    PlayerPrefs::SetString(s.key, s.value);
  }
  EXPECT_EQ(ObscuredPrefs::GetInt("PlayerLevel", -1), 17);
  EXPECT_EQ(ObscuredPrefs::GetString("Name"), "Deep Haul");
  EXPECT_EQ(_tamperings, 0);

  // Under another name the earlier checksum fails as before.
  PlayerPrefs::SetString(ObscuredPrefs::StoredKey("CurrencyAmount"), level.value);
  // The checksum covers the name as well as the body, so an intact value fails under a different
  // name.
  EXPECT_EQ(ObscuredPrefs::GetInt("CurrencyAmount", -1), -1);
  EXPECT_EQ(_tamperings, 1);

  // The next write seals the value in the present form, under the same key.
  ObscuredPrefs::SetInt("PlayerLevel", 18);
  EXPECT_EQ(PlayerPrefs::GetString(level.key).rfind("s1.", 0), 0u);
  EXPECT_EQ(ObscuredPrefs::GetInt("PlayerLevel", -1), 18);
}

TEST_F(ObscuredPrefsTest, NeitherNamesNorValuesAppearInTheFile) {
  // All four bytes are 0x5a, the letter Z, so the number stored raw would show as "ZZZZ" in either
  // byte order, and as decimal text it would be 1515870810.
  ObscuredPrefs::SetInt("CurrencyAmount", 0x5a5a5a5a);
  ObscuredPrefs::SetString("PlayerName", "treasure hunter");
  EXPECT_FALSE(PlayerPrefs::HasKey("CurrencyAmount"));
  const std::string stored = ObscuredPrefs::StoredKey("CurrencyAmount");
  EXPECT_EQ(stored.find("Currency"), std::string::npos);
  EXPECT_TRUE(PlayerPrefs::HasKey(stored));
  PlayerPrefs::Close();
  const std::string bytes = FileBytes();
  EXPECT_EQ(bytes.find("CurrencyAmount"), std::string::npos);
  EXPECT_EQ(bytes.find("treasure hunter"), std::string::npos);
  EXPECT_EQ(bytes.find("ZZZZ"), std::string::npos);
  EXPECT_EQ(bytes.find("1515870810"), std::string::npos);
}

TEST_F(ObscuredPrefsTest, ATamperedValueReadsAsTheDefaultAndIsReported) {
  struct Case {
    const char* name;
    std::function<void(const std::string& stored)> tamper;
  };
  // The rows fail at different stages: bad hex is refused by Unhex, an empty text is too short for
  // the earlier form, a copied value fails on its name, and a plain int is found by HasKey though
  // TryGetString returns nothing.
  const Case cases[] = {
      {"one digit changed",
       [](const std::string& k) {
         std::string v = PlayerPrefs::GetString(k);
         // A sealed int is 24 bytes of nonce, 5 of tag and payload and 16 of authentication: 90
         // hex digits, 93 characters with the prefix. Index 46 therefore falls in the nonce, and a
         // changed nonce fails authentication too.
         v[v.size() / 2] = v[v.size() / 2] == '0' ? '1' : '0';
         PlayerPrefs::SetString(k, v);
       }},
      {"truncated", [](const std::string& k) { PlayerPrefs::SetString(k, PlayerPrefs::GetString(k).substr(0, 20)); }},
      {"emptied", [](const std::string& k) { PlayerPrefs::SetString(k, ""); }},
      {"not hex", [](const std::string& k) { PlayerPrefs::SetString(k, std::string(40, 'z')); }},
      {"copied from another key",
       [](const std::string& k) { PlayerPrefs::SetString(k, PlayerPrefs::GetString(ObscuredPrefs::StoredKey("Other"))); }},
      {"replaced by a plain int", [](const std::string& k) { PlayerPrefs::SetInt(k, 999999); }},
      {"written with another obscure key",
       [](const std::string& k) {
         // The other key also changes the entry's name, so the forged text is fetched under that
         // name and then placed at k, which was derived earlier. The test key must be back before
         // the read below.
         Settings::Set("obscure_key", "someone-elses-key");
         ObscuredPrefs::SetInt("CurrencyAmount", 999999);
         const std::string forged = PlayerPrefs::GetString(ObscuredPrefs::StoredKey("CurrencyAmount"));
         Settings::Set("obscure_key", "test-obscure-key");
         PlayerPrefs::SetString(k, forged);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one store and one counter, so both start clean each time.
    PlayerPrefs::DeleteAll();
    _tamperings = 0;
    ObscuredPrefs::SetInt("CurrencyAmount", 250);
    ObscuredPrefs::SetInt("Other", 999999);
    c.tamper(ObscuredPrefs::StoredKey("CurrencyAmount"));

    LogCapture log;
    // The default -1 is neither the stored 250 nor the forged 999999, so the result shows which
    // one was used.
    EXPECT_EQ(ObscuredPrefs::GetInt("CurrencyAmount", -1), -1);
    EXPECT_EQ(_tamperings, 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "CurrencyAmount"));
    // The honest neighbour is untouched.
    EXPECT_EQ(ObscuredPrefs::GetInt("Other"), 999999);
    EXPECT_EQ(_tamperings, 1);
  }
}

TEST_F(ObscuredPrefsTest, ReadingAsAnotherTypeIsNotTampering) {
  ObscuredPrefs::SetInt("PlayerLevel", 3);
  LogCapture log;
  EXPECT_EQ(ObscuredPrefs::GetLong("PlayerLevel", -5), -5);
  EXPECT_EQ(ObscuredPrefs::GetFloat("PlayerLevel", -5.0f), -5.0f);
  // GetBool passes 0xff down as its own default and turns it into the caller's, so a type mismatch
  // gives true here.
  EXPECT_TRUE(ObscuredPrefs::GetBool("PlayerLevel", true));
  EXPECT_EQ(ObscuredPrefs::GetString("PlayerLevel", "dflt"), "dflt");
  EXPECT_EQ(ObscuredPrefs::GetInt("Absent", 8), 8);
  EXPECT_EQ(_tamperings, 0);
  EXPECT_TRUE(log.OfType(LogType::Error).empty());
}

TEST_F(ObscuredPrefsTest, TheObscureKeyComesFromTheSettings) {
  ObscuredPrefs::SetInt("PlayerLevel", 3);
  const std::string stored = ObscuredPrefs::StoredKey("PlayerLevel");

  // A build with another key does not find the values of this one.
  Settings::Set("obscure_key", "another-build");
  // No reopening is needed: the keys are derived from the setting on each call, so the entry's
  // name changes at once.
  EXPECT_NE(ObscuredPrefs::StoredKey("PlayerLevel"), stored);
  EXPECT_FALSE(ObscuredPrefs::HasKey("PlayerLevel"));

  // The environment override reaches the obscuring too.
  Settings::Unset("obscure_key");
  ScopedEnv env("DH_SETTING_OBSCURE_KEY", "test-obscure-key");
  EXPECT_EQ(ObscuredPrefs::GetInt("PlayerLevel"), 3);
}

TEST_F(ObscuredPrefsTest, DeleteKeyRemovesTheStoredEntry) {
  ObscuredPrefs::SetInt("a", 1);
  ObscuredPrefs::SetInt("b", 2);
  ObscuredPrefs::DeleteKey("a");
  EXPECT_FALSE(ObscuredPrefs::HasKey("a"));
  // Looks beneath the typed API to confirm that the underlying entry is gone.
  EXPECT_FALSE(PlayerPrefs::HasKey(ObscuredPrefs::StoredKey("a")));
  EXPECT_EQ(ObscuredPrefs::GetInt("b"), 2);
  ObscuredPrefs::DeleteAll();
  EXPECT_FALSE(ObscuredPrefs::HasKey("b"));
}

}  // namespace
}  // namespace engine
