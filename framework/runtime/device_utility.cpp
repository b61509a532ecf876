/*
 * Reports the device's system, model and id; the first two come from the engine, the id from
 * Android's settings by Java calls.
 */
#include "framework/runtime/device_utility.h"

#include "engine/platform/device_bridge.h"
#include "engine/platform/system_info.h"

namespace vtx::DeviceUtility {

std::string GetDeviceOs() { return engine::SystemInfo::OperatingSystem(); }

std::string GetDeviceModel() { return engine::SystemInfo::DeviceModel(); }

std::string GetDeviceUniqueId() {
  engine::JavaClass player(engine::DeviceBridge::kPlayerClass);
  // The settings lookup needs a content resolver, which is reached through the current activity.
  engine::JavaObject activity = player.GetStatic("currentActivity");
  engine::JavaObject resolver = activity.Call("getContentResolver");
  engine::JavaClass secure("android.provider.Settings$Secure");
  return secure.CallStaticString("getString", {resolver, std::string("android_id")});
}

}  // namespace vtx::DeviceUtility
