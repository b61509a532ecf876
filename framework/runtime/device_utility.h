#pragma once
#include <string>

namespace vtx::DeviceUtility {

std::string GetDeviceOs();
std::string GetDeviceModel();
// The device's secure-settings id, read through the bridge to the Android
// runtime on every call.
std::string GetDeviceUniqueId();

}  // namespace vtx::DeviceUtility
