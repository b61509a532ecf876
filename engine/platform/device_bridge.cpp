#include "engine/platform/device_bridge.h"

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <string>

#include "engine/core/debug.h"
#include "engine/platform/keyed_hash.h"

namespace engine {
namespace {

struct BridgeState {
  std::vector<BridgeCall> calls;
  std::optional<std::string> deviceIdOverride;
};

BridgeState& State() {
  static BridgeState state;
  return state;
}

std::string ArgumentText(const JavaArgument& argument) {
  if (const auto* text = std::get_if<std::string>(&argument)) return *text;
  const auto& object = std::get<JavaObject>(argument);
  return object.IsNull() ? "null" : object.Name();
}

std::string FirstLineOf(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

std::string MachineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string id = FirstLineOf(path);
    if (!id.empty()) return id;
  }
  char host[256] = {};
  if (gethostname(host, sizeof(host) - 1) == 0 && host[0]) return host;
  return "unknown-machine";
}

}  // namespace

JavaObject JavaObject::Call(std::string_view method) const {
  DeviceBridge::Record({BridgeCall::Kind::Call, IsNull() ? "null" : _name, std::string(method), {}});
  if (IsNull()) return {};
  return JavaObject(_name + "." + std::string(method) + "()");
}

std::string JavaObject::CallString(std::string_view method) const {
  DeviceBridge::Record({BridgeCall::Kind::Call, IsNull() ? "null" : _name, std::string(method), {}});
  return {};
}

JavaObject JavaClass::GetStatic(std::string_view field) const {
  DeviceBridge::Record({BridgeCall::Kind::GetStatic, _name, std::string(field), {}});
  return JavaObject(_name + "." + std::string(field));
}

std::string JavaClass::CallStaticString(std::string_view method, const std::vector<JavaArgument>& arguments) const {
  BridgeCall call{BridgeCall::Kind::CallStatic, _name, std::string(method), {}};
  for (const auto& argument : arguments) call.arguments.push_back(ArgumentText(argument));
  DeviceBridge::Record(call);

  // The secure-settings lookup of the device id, with a content resolver.
  const bool secureIdLookup = _name == "android.provider.Settings$Secure" && method == "getString" &&
                              arguments.size() == 2 && std::holds_alternative<JavaObject>(arguments[0]) &&
                              !std::get<JavaObject>(arguments[0]).IsNull() &&
                              std::holds_alternative<std::string>(arguments[1]) &&
                              std::get<std::string>(arguments[1]) == "android_id";
  if (secureIdLookup) return DeviceBridge::DesktopDeviceId();
  Debug::LogWarning("DeviceBridge: no desktop answer for " + _name + "." + std::string(method));
  return {};
}

const std::vector<BridgeCall>& DeviceBridge::Calls() { return State().calls; }
void DeviceBridge::ClearCalls() { State().calls.clear(); }
void DeviceBridge::Record(BridgeCall call) { State().calls.push_back(std::move(call)); }

std::string DeviceBridge::DesktopDeviceId() {
  if (auto& o = State().deviceIdOverride) return *o;
  return DeviceIdFor(MachineId(), static_cast<std::uint32_t>(getuid()));
}

void DeviceBridge::SetDeviceIdOverride(std::optional<std::string> id) { State().deviceIdOverride = std::move(id); }

std::string DeviceBridge::DeviceIdFor(std::string_view machineId, std::uint32_t uid) {
  // A fixed, public key: this only spreads the machine id into the shape of
  // a device id; it is not meant to hide it.
  static const KeyedHash::ShortKey key = KeyedHash::ShortKeyOf(0x646565706861756cULL, 0x6465766963652d69ULL);
  std::string input = std::string(machineId) + ":" + std::to_string(uid);
  std::uint64_t h = KeyedHash::Short(key, input);
  static const char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = digits[h & 0xf];
  return out;
}

}  // namespace engine
