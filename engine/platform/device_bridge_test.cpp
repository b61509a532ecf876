/*
 * Checks the recorded calls, the derived device id and the opening of links, the last with real
 * child processes. The bridge's state outlives a test, so the fixture empties the record before
 * each one and puts the switches back afterwards. LookUpDeviceId runs the three-step chain whose
 * record and answer are compared. The launching tests put small shell scripts in place of the
 * opener and the desktop's handler, then read back how many arguments arrived and what the first
 * one was.
 */
#include "engine/platform/device_bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "engine/core/debug.h"
#include "engine/platform/settings.h"
#include "engine/platform/test_temp_dir.h"

namespace engine {
namespace {

using Kind = BridgeCall::Kind;

class DeviceBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { DeviceBridge::ClearCalls(); }
  void TearDown() override {
    // Comes first so that no opener is still running, or still listed, when the next test begins.
    DeviceBridge::WaitForLaunches();
    DeviceBridge::SetLaunchesUrls(false);
    Settings::Unset("url_opener");
    DeviceBridge::ClearCalls();
    DeviceBridge::SetDeviceIdOverride(std::nullopt);
  }
};

// The secure-settings lookup, the way the device utilities make it.
std::string LookUpDeviceId() {
  // Each step uses the result of the one before, so the resolver's name ends up spelling out the
  // whole path to it.
  JavaClass player(DeviceBridge::kPlayerClass);
  JavaObject activity = player.GetStatic("currentActivity");
  JavaObject resolver = activity.Call("getContentResolver");
  JavaClass secure("android.provider.Settings$Secure");
  return secure.CallStaticString("getString", {resolver, std::string("android_id")});
}

TEST_F(DeviceBridgeTest, RecordsTheChainAndAnswersAStableId) {
  const std::string id = LookUpDeviceId();
  const std::vector<BridgeCall> expected = {
      {Kind::GetStatic, "com.studio.engine.Player", "currentActivity", {}},
      {Kind::Call, "com.studio.engine.Player.currentActivity", "getContentResolver", {}},
      {Kind::CallStatic, "android.provider.Settings$Secure", "getString",
       {"com.studio.engine.Player.currentActivity.getContentResolver()", "android_id"}},
  };
  // Compared before the lookups below, which append to the same record. The whole list must match,
  // so an extra, missing or reordered call fails.
  EXPECT_EQ(DeviceBridge::Calls(), expected);

  ASSERT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  EXPECT_EQ(LookUpDeviceId(), id);
  EXPECT_EQ(id, DeviceBridge::DesktopDeviceId());

  // Set last, because it replaces the computed id that the checks above rely on.
  DeviceBridge::SetDeviceIdOverride("test-device");
  EXPECT_EQ(LookUpDeviceId(), "test-device");
}

TEST_F(DeviceBridgeTest, TheIdDependsOnMachineAndUser) {
  const std::string base = DeviceBridge::DeviceIdFor("0123456789abcdef0123456789abcdef", 1000);
  EXPECT_EQ(DeviceBridge::DeviceIdFor("0123456789abcdef0123456789abcdef", 1000), base);
  // A pinned value: a change to the key, the separator or the digit order fails here even though
  // the ids would still look well formed.
  EXPECT_EQ(base, "6566bf3ddf0892a8") << "ids handed out by earlier builds stay the same";
  // Only the user differs here, and only the machine in the next check, so each input is shown to
  // matter by itself.
  EXPECT_NE(DeviceBridge::DeviceIdFor("0123456789abcdef0123456789abcdef", 1001), base);
  EXPECT_NE(DeviceBridge::DeviceIdFor("fedcba9876543210fedcba9876543210", 1000), base);
  // The machine id itself is not handed out.
  EXPECT_EQ(base.find("0123456789abcdef"), std::string::npos);
}

TEST_F(DeviceBridgeTest, OtherLookupsGetNoAnswer) {
  LogCapture log;
  JavaClass secure("android.provider.Settings$Secure");
  // Right key but a null resolver; the next lookup has a real resolver but another key. Either one
  // alone is enough to get no answer.
  EXPECT_EQ(secure.CallStaticString("getString", {JavaObject(), std::string("android_id")}), "");
  EXPECT_EQ(secure.CallStaticString("getString", {JavaClass("x").GetStatic("y"), std::string("bluetooth_name")}), "");
  EXPECT_EQ(JavaObject().Call("getContentResolver").IsNull(), true);
  EXPECT_EQ(log.OfType(LogType::Warning).size(), 2u);
  // The GetStatic inside the second lookup's argument list runs before that lookup is recorded, so
  // the order is getString, GetStatic, getString, getContentResolver, at indexes 0 to 3.
  ASSERT_EQ(DeviceBridge::Calls().size(), 4u);
  EXPECT_EQ(DeviceBridge::Calls()[0].arguments, (std::vector<std::string>{"null", "android_id"}));
  EXPECT_EQ(DeviceBridge::Calls()[3].target, "null");
}

TEST_F(DeviceBridgeTest, OnlyWebLinksAreHandedOn) {
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"https://deephaul.example/privacy", true},
      {"HTTP://deephaul.example/terms?lang=en&x=1", true},
      {"https://deephaul.example/a$(touch%20x);b", true},  // no shell ever sees it
      {"market://details?id=com.studio.deephaul", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"https://", false},
      {"https:///path", false},
      {"https://deephaul.example/a b", false},
      {"https://deephaul.example/\n--new-window", false},
      {"", false},
  };
  for (const auto& c : cases) {
    std::string url = c.url;
    // Made anew for each link, so the count below covers that link alone.
    LogCapture log;
    EXPECT_EQ(DeviceBridge::OpenURL(url), c.opened) << url;
    EXPECT_EQ(log.OfType(LogType::Warning).size(), c.opened ? 0u : 1u) << url;
  }
  // Every call is on the record, refused or not; only the accepted were opened.
  ASSERT_EQ(DeviceBridge::Calls().size(), std::size(cases));
  EXPECT_EQ(DeviceBridge::Calls()[3], (BridgeCall{Kind::CallStatic, DeviceBridge::kPlayerClass, "openURL",
                                                  {"market://details?id=com.studio.deephaul"}}));
  EXPECT_EQ(DeviceBridge::OpenedUrls(), (std::vector<std::string>{cases[0].url, cases[1].url, cases[2].url}));
}

TEST_F(DeviceBridgeTest, TheOpenerGetsTheLinkAsItsOnlyArgument) {
  testing::TempDir dir;
  const std::string out = dir.File("args.txt");
  const std::string opener = dir.File("opener.sh");
  {
    // The inner scope closes the script before it is run; Linux refuses to execute a file that is
    // still open for writing.
    std::ofstream script(opener);
    // Prints the argument count and the first argument. Appending with >> makes a second start
    // show up as a second line instead of hiding the first.
    script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << out << "'\n";
  }
  chmod(opener.c_str(), 0755);
  Settings::Set("url_opener", opener);

  // Holds quotes, a semicolon and ${IFS}, which a shell would act on. Were the link parsed by one,
  // touch would create the file whose absence is checked below.
  const std::string tricky = "https://deephaul.example/p?a=1&b='2';touch${IFS}" + dir.File("pwned");
  EXPECT_TRUE(DeviceBridge::OpenURL(tricky)) << "recorded only while launching is off";
  DeviceBridge::SetLaunchesUrls(true);
  EXPECT_TRUE(DeviceBridge::OpenURL(tricky));
  EXPECT_FALSE(DeviceBridge::OpenURL("ftp://deephaul.example/x"));
  // The opener runs alongside the test, so its output is complete only once it has been waited
  // for.
  DeviceBridge::WaitForLaunches();

  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // Three calls leave one line: the first came while launching was off, and the ftp link was
  // refused.
  EXPECT_EQ(text.str(), "1|" + tricky + "\n") << "one start, one argument, the link unchanged";
  EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));

  Settings::Set("url_opener", dir.File("no-such-opener"));
  LogCapture log;
  EXPECT_FALSE(DeviceBridge::OpenURL("https://deephaul.example/"));
  EXPECT_EQ(log.OfType(LogType::Error).size(), 1u);
}

TEST_F(DeviceBridgeTest, WithNoOpenerSetTheSystemsHandlerGetsTheLinkUnchanged) {
  // The desktop's handler, as SDL finds it on the PATH, stood in for by a
  // script that writes what it was given into a pipe the test reads (a
  // blocking read: no waiting on a clock).
  testing::TempDir dir;
  const std::string pipe = dir.File("args");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string handler = dir.File("xdg-open");
  {
    std::ofstream script(handler);
    script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" << pipe << "'\n";
  }
  chmod(handler.c_str(), 0755);
  const char* path = std::getenv("PATH");
  // The script's directory goes first, so its xdg-open is found ahead of an installed one.
  testing::ScopedEnv searched("PATH", (dir.Path().string() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
  Settings::Unset("url_opener");
  DeviceBridge::SetLaunchesUrls(true);

  const std::string link = "https://deephaul.example/p?a=1&b='2';touch${IFS}" + dir.File("pwned");
  EXPECT_TRUE(DeviceBridge::OpenURL(link));
  // Opening the pipe blocks until the script opens its end, and the read lasts until the script
  // closes it. WaitForLaunches would not help, since it knows only the children started by
  // LaunchWith.
  std::ifstream in(pipe);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "1|" + link + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
  EXPECT_FALSE(DeviceBridge::OpenURL("market://details?id=com.studio.deephaul")) << "refused before any handler";
}

}  // namespace
}  // namespace engine
