/*
 * Gives a variable the server's value when the remote settings hold its key, and otherwise leaves
 * it as it is. Each typed constructor sets the default and then calls Subscribe, which tries an
 * update at once and listens for later arrivals. Update makes the shared checks and leaves the
 * typed read to the subclass's UpdateValue.
 */
#include "services/hq/remote_variable.h"

#include <charconv>

#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_remote_settings_provider.h"

namespace vtx {

RemoteVariable::RemoteVariable(std::string remoteKey) : RemoteKey(std::move(remoteKey)) {}

RemoteVariable::~RemoteVariable() = default;

void RemoteVariable::Subscribe() {
  if (RemoteKey.empty()) return;
  // The settings may have arrived before this variable was made, and the event alone would not
  // tell it.
  Update();
  _subscription = VtxHq::RemoteSettings().RemoteSettingsReceived.Subscribe([this](bool) { Update(); });
}

void RemoteVariable::Update() {
  auto& provider = VtxHq::RemoteSettings();
  if (!provider.IsRemoteSettingsReceived()) return;
  if (!provider.HasKey(RemoteKey)) {
    _log.Error("Key: '" + RemoteKey + "' does not exist in KivRemoteSettings.");
    return;
  }
  // The value is in place before the flag and the event, so listeners read the new one.
  UpdateValue();
  IsUpdated = true;
  ValueUpdated.Raise();
}

RemoteInt::RemoteInt(std::string key, int defaultValue)
    : RemoteVariable(std::move(key)), DefaultValue(defaultValue), Value(defaultValue) {
  // Called here and not in the base constructor, where UpdateValue is still pure virtual.
  Subscribe();
}
void RemoteInt::UpdateValue() { Value = VtxHq::RemoteSettings().GetInt(RemoteKey, 0); }

RemoteBool::RemoteBool(std::string key, bool defaultValue)
    : RemoteVariable(std::move(key)), DefaultValue(defaultValue), Value(defaultValue) {
  Subscribe();
}
void RemoteBool::UpdateValue() { Value = VtxHq::RemoteSettings().GetBool(RemoteKey, false); }

RemoteFloat::RemoteFloat(std::string key, float defaultValue)
    : RemoteVariable(std::move(key)), DefaultValue(defaultValue), Value(defaultValue) {
  Subscribe();
}
void RemoteFloat::UpdateValue() { Value = VtxHq::RemoteSettings().GetFloat(RemoteKey, 0); }
std::string RemoteFloat::ConvertToString() const {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, Value);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

RemoteString::RemoteString(std::string key, std::string defaultValue)
    : RemoteVariable(std::move(key)), DefaultValue(defaultValue), Value(std::move(defaultValue)) {
  Subscribe();
}
void RemoteString::UpdateValue() { Value = VtxHq::RemoteSettings().GetString(RemoteKey, ""); }

}  // namespace vtx
