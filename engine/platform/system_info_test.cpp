/*
 * Checks the formatters against tables of fixed inputs, and the getters against the running
 * machine, the environment, Settings and overrides. Environment variables, Settings and overrides
 * are shared by the whole process, so the tests put them back: ScopedEnv does it on leaving scope,
 * the last test by explicit resets.
 */
#include "engine/platform/system_info.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "engine/platform/settings.h"
#include "engine/platform/test_temp_dir.h"

namespace engine {
namespace {

using engine::testing::ScopedEnv;

TEST(SystemInfoTest, OperatingSystemNamesKernelAndDistribution) {
  struct Case {
    const char* release;
    const char* osRelease;
    const char* expected;
  };
  // The rows include missing pieces: no VERSION_ID, no os-release text and no release, each of
  // which must leave no stray space behind.
  const Case cases[] = {
      {"6.1.0-18-amd64", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
       "Linux 6.1.0 Debian 12"},
      {"5.15.0-91-generic", "NAME=\"Ubuntu\"\nVERSION_ID=\"22.04\"\n", "Linux 5.15.0 Ubuntu 22.04"},
      {"6.6.9-arch1-1", "NAME='Arch Linux'\nID=arch\n", "Linux 6.6.9 Arch"},
      {"6.5.6-300.fc39.x86_64", "  NAME=\"Fedora Linux\"  \nVERSION_ID=39\n", "Linux 6.5.6 Fedora 39"},
      {"4.19.0", "", "Linux 4.19.0"},
      {"", "NAME=Gentoo\n", "Linux Gentoo"},
      // A field that merely starts with the same letters is another field.
      {"6.1.0", "NAMESPACE=x\nNAME=Debian GNU/Linux\n", "Linux 6.1.0 Debian"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SystemInfo::FormatOperatingSystem("Linux", c.release, c.osRelease), c.expected) << c.release;
}

TEST(SystemInfoTest, OperatingSystemOfThisMachineStartsWithTheKernel) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  const std::string os = SystemInfo::OperatingSystem();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(os.rfind(std::string(names.sysname) + " ", 0), 0u) << os;
}

TEST(SystemInfoTest, LanguageComesFromTheLocale) {
  struct Case {
    const char* locale;
    const char* language;
  };
  const Case cases[] = {
      {"en_US.UTF-8", "English"}, {"de_DE.UTF-8", "German"},      {"pt_BR", "Portuguese"},
      {"nb_NO.UTF-8", "Norwegian"}, {"zh_CN.UTF-8", "ChineseSimplified"}, {"zh_TW.UTF-8", "ChineseTraditional"},
      {"zh", "ChineseSimplified"}, {"tr_TR@euro", "Turkish"},     {"C", "English"},
      {"C.UTF-8", "English"},     {"POSIX", "English"},           {"xx_YY", "Unknown"},
      {"", "English"},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemInfo::LanguageOfLocale(c.locale), c.language) << c.locale;

  // LC_ALL and LC_MESSAGES outrank LANG, so values from the machine running the test must be out
  // of the way.
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv messages("LC_MESSAGES", nullptr);
  ScopedEnv lang("LANG", "fr_FR.UTF-8");
  EXPECT_EQ(SystemInfo::SystemLanguage(), "French");
  // This guard saves the unset state that `all` left. Destruction runs in reverse order, so `all`
  // acts last and restores the machine's own value.
  ScopedEnv allSet("LC_ALL", "ja_JP.UTF-8");
  EXPECT_EQ(SystemInfo::SystemLanguage(), "Japanese");
}

TEST(SystemInfoTest, ApplicationFieldsComeFromTheSettingsAndOverridesWin) {
  Settings::Reset();
  Settings::Set("application_identifier", "com.example.test");
  Settings::Set("application_version", "2.5");
  EXPECT_EQ(SystemInfo::ApplicationIdentifier(), "com.example.test");
  EXPECT_EQ(SystemInfo::ApplicationVersion(), "2.5");
  // The model depends on the machine, so only the presence of a value can be checked.
  EXPECT_FALSE(SystemInfo::DeviceModel().empty());

  SystemInfo::Overrides phone;
  phone.deviceModel = "Pixel Test";
  phone.operatingSystem = "Android OS 14 / API-34";
  phone.systemLanguage = "German";
  phone.applicationVersion = "1.7";
  SystemInfo::SetOverrides(phone);
  EXPECT_EQ(SystemInfo::DeviceModel(), "Pixel Test");
  EXPECT_EQ(SystemInfo::OperatingSystem(), "Android OS 14 / API-34");
  EXPECT_EQ(SystemInfo::SystemLanguage(), "German");
  EXPECT_EQ(SystemInfo::ApplicationVersion(), "1.7");
  // The identifier was left out of phone, so it still comes from Settings while the other fields
  // are overridden.
  EXPECT_EQ(SystemInfo::ApplicationIdentifier(), "com.example.test");

  SystemInfo::ResetOverrides();
  // The Settings value shows again, so the override hid it without changing it.
  EXPECT_EQ(SystemInfo::ApplicationVersion(), "2.5");
  Settings::Reset();
}

}  // namespace
}  // namespace engine
