#include "engine/platform/device_bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/debug.h"

namespace engine {
namespace {

using Kind = BridgeCall::Kind;

class DeviceBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { DeviceBridge::ClearCalls(); }
  void TearDown() override {
    DeviceBridge::ClearCalls();
    DeviceBridge::SetDeviceIdOverride(std::nullopt);
  }
};

// The secure-settings lookup, the way the device utilities make it.
std::string LookUpDeviceId() {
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
  EXPECT_EQ(DeviceBridge::Calls(), expected);

  ASSERT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  EXPECT_EQ(LookUpDeviceId(), id);
  EXPECT_EQ(id, DeviceBridge::DesktopDeviceId());

  DeviceBridge::SetDeviceIdOverride("test-device");
  EXPECT_EQ(LookUpDeviceId(), "test-device");
}

TEST_F(DeviceBridgeTest, TheIdDependsOnMachineAndUser) {
  const std::string base = DeviceBridge::DeviceIdFor("0123456789abcdef0123456789abcdef", 1000);
  EXPECT_EQ(DeviceBridge::DeviceIdFor("0123456789abcdef0123456789abcdef", 1000), base);
  EXPECT_EQ(base, "6566bf3ddf0892a8") << "ids handed out by earlier builds stay the same";
  EXPECT_NE(DeviceBridge::DeviceIdFor("0123456789abcdef0123456789abcdef", 1001), base);
  EXPECT_NE(DeviceBridge::DeviceIdFor("fedcba9876543210fedcba9876543210", 1000), base);
  // The machine id itself is not handed out.
  EXPECT_EQ(base.find("0123456789abcdef"), std::string::npos);
}

TEST_F(DeviceBridgeTest, OtherLookupsGetNoAnswer) {
  LogCapture log;
  JavaClass secure("android.provider.Settings$Secure");
  EXPECT_EQ(secure.CallStaticString("getString", {JavaObject(), std::string("android_id")}), "");
  EXPECT_EQ(secure.CallStaticString("getString", {JavaClass("x").GetStatic("y"), std::string("bluetooth_name")}), "");
  EXPECT_EQ(JavaObject().Call("getContentResolver").IsNull(), true);
  EXPECT_EQ(log.OfType(LogType::Warning).size(), 2u);
  ASSERT_EQ(DeviceBridge::Calls().size(), 4u);
  EXPECT_EQ(DeviceBridge::Calls()[0].arguments, (std::vector<std::string>{"null", "android_id"}));
  EXPECT_EQ(DeviceBridge::Calls()[3].target, "null");
}

}  // namespace
}  // namespace engine
