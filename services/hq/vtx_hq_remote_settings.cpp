/*
 * Takes the remote settings from HQ's initialization answer, or from the preference store when HQ
 * cannot be reached, and serves them as typed values. Either event handler ends in
 * SetRemoteSettingsReceived, and until settings have been received the getters log an error and
 * return the caller's default. The settings are held as one JSON object: the scalar getters first
 * turn a value into text and then convert that text, while HasKey and GetObject look at the JSON
 * value itself.
 */
#include "services/hq/vtx_hq_remote_settings.h"

#include <charconv>

#include "engine/core/from_chars.h"
#include "engine/platform/player_prefs.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_helper.h"

namespace vtx {

VtxHqRemoteSettings::VtxHqRemoteSettings() { Log.SetComponentName("VtxHqRemoteSettings"); }

VtxHqRemoteSettings::~VtxHqRemoteSettings() { Unsubscribe(); }

// `_subscribedOnce` is never cleared, so a call after the handlers have been removed does not add
// them again. The handlers capture `this`, which is why the destructor has to remove whichever are
// still registered.
void VtxHqRemoteSettings::EnsureSubscribed() {
  if (_subscribedOnce) return;
  _subscribedOnce = true;
  _initializedSubscribed = _statusSubscribed = true;
  _initializedToken =
      VtxHq::Initialized.Add([this](const nlohmann::json& parameters, const VtxHqGameSettings&) { OnInitialized(parameters); });
  _statusToken = VtxHq::StatusChanged.Add([this](VtxHq::InitializationStatus s) { OnStatusChanged(static_cast<int>(s)); });
}

// The flags, not the tokens, tell what is still registered, so this may run again from the
// destructor after an answer has already removed both handlers.
void VtxHqRemoteSettings::Unsubscribe() {
  if (_initializedSubscribed) VtxHq::Initialized.Remove(_initializedToken);
  _initializedSubscribed = false;
  UnsubscribeStatus();
}

void VtxHqRemoteSettings::UnsubscribeStatus() {
  if (_statusSubscribed) VtxHq::StatusChanged.Remove(_statusToken);
  _statusSubscribed = false;
}

void VtxHqRemoteSettings::ReadSettings(const std::string& text) {
  auto parsed = VtxHqHelper::Parse(text);
  // Text that does not parse, or parses to something other than an object such as `[1]`, leaves a
  // null value here. RawValue then finds no key, and the getters fall back to their defaults.
  _settings = !parsed.is_discarded() && parsed.is_object() ? std::move(parsed) : nlohmann::json();
}

void VtxHqRemoteSettings::OnInitialized(const nlohmann::json& parameters) {
  // The first answer is the last one listened to, and a status change after it can no longer put
  // cached settings over fresh ones.
  Unsubscribe();
  auto it = parameters.find(_remoteSettingsKey);
  if (it == parameters.end() || !it->is_string()) {
    Log.Info("Server did NOT return any RemoteSettings");
    // An answer without settings would leave the start gate shut for the
    // whole run: the cached ones (or the defaults) serve instead.
    if (!IsInitialized()) {
      auto cached = engine::PlayerPrefs::TryGetString(_remoteSettingsKey);
      if (cached) ReadSettings(*cached);
      SetRemoteSettingsReceived(cached.has_value());
    }
    return;
  }
  const auto& text = it->get_ref<const std::string&>();
  ReadSettings(text);
  // Stores the text as it arrived, not a re-serialized copy, so an offline start parses the same
  // input.
  engine::PlayerPrefs::SetString(_remoteSettingsKey, text);
  SetRemoteSettingsReceived(true);
}

void VtxHqRemoteSettings::OnStatusChanged(int status) {
  auto s = static_cast<VtxHq::InitializationStatus>(status);
  // Other statuses leave the handler in place, so a later failure can still bring in the cache.
  if (s != VtxHq::InitializationStatus::WaitingToConnectInternet && s != VtxHq::InitializationStatus::Failed) return;
  StartOffline();
}

void VtxHqRemoteSettings::StartOffline() {
  // Only the status handler goes. The Initialized handler stays, so an answer that arrives after
  // an offline start still replaces the cached settings.
  UnsubscribeStatus();
  auto cached = engine::PlayerPrefs::TryGetString(_remoteSettingsKey);
  if (cached) ReadSettings(*cached);
  // Passing false still lets the provider become initialized; the getters then answer with
  // defaults.
  SetRemoteSettingsReceived(cached.has_value());
}

// The pointer leads into `_settings` and is good only until the next ReadSettings. A key holding
// JSON null counts as present.
const nlohmann::json* VtxHqRemoteSettings::RawValue(const std::string& key) const {
  if (!_settings.is_object()) return nullptr;
  auto it = _settings.find(key);
  return it == _settings.end() ? nullptr : &*it;
}

std::optional<std::string> VtxHqRemoteSettings::ValueText(const std::string& key) const {
  const nlohmann::json* raw = RawValue(key);
  if (!raw) return std::nullopt;
  if (raw->is_string()) return raw->get<std::string>();
  // Booleans become "True" or "False", which is also what GetString returns for them. GetBool
  // ignores the case.
  if (raw->is_boolean()) return raw->get<bool>() ? "True" : "False";
  return raw->dump();
}

bool VtxHqRemoteSettings::HasKey(const std::string& key) const {
  if (!IsRemoteSettingsReceived()) {
    Log.Error("KivRemoteSettings did NOT received!");
    return false;
  }
  return RawValue(key) != nullptr;
}

int VtxHqRemoteSettings::GetInt(const std::string& key, int defaultValue) const {
  if (!IsRemoteSettingsReceived()) {
    Log.Error("KivRemoteSettings did NOT received!");
    return defaultValue;
  }
  auto text = ValueText(key);
  if (!text) return defaultValue;
  int value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be an int. The default is for an absent key only: "abc", "2.5", "+5" and
  // 3000000000 (out of range) all give 0, while 5 and "5" both give 5.
  return ec == std::errc() && end == text->data() + text->size() ? value : 0;
}

float VtxHqRemoteSettings::GetFloat(const std::string& key, float defaultValue) const {
  if (!IsRemoteSettingsReceived()) {
    Log.Error("KivRemoteSettings did NOT received!");
    return defaultValue;
  }
  auto text = ValueText(key);
  if (!text) return defaultValue;
  float value = 0;
  auto [end, ec] = engine::FromChars(text->data(), text->data() + text->size(), value);
  // As in GetInt, text left over after the number gives 0, not the default.
  return ec == std::errc() && end == text->data() + text->size() ? value : 0;
}

bool VtxHqRemoteSettings::GetBool(const std::string& key, bool defaultValue) const {
  if (!IsRemoteSettingsReceived()) {
    Log.Error("KivRemoteSettings did NOT received!");
    return defaultValue;
  }
  auto text = ValueText(key);
  if (!text) return defaultValue;
  std::string lower;
  for (char c : *text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Anything but "true" in some mix of cases is false, so the number 1 reads as false, whatever
  // the default.
  return lower == "true";
}

std::string VtxHqRemoteSettings::GetString(const std::string& key, const std::string& defaultValue) const {
  if (!IsRemoteSettingsReceived()) {
    Log.Error("KivRemoteSettings did NOT received!");
    return defaultValue;
  }
  return ValueText(key).value_or(defaultValue);
}

nlohmann::json VtxHqRemoteSettings::GetObject(const std::string& key, const nlohmann::json& defaultValue) const {
  if (!IsRemoteSettingsReceived()) {
    Log.Error("KivRemoteSettings did NOT received!");
    return defaultValue;
  }
  const nlohmann::json* raw = RawValue(key);
  // Unlike the scalar getters, a value of the wrong type gives the default. That includes an
  // object written as a JSON string, since the text is not parsed again.
  return raw && raw->is_object() ? *raw : defaultValue;
}

}  // namespace vtx
