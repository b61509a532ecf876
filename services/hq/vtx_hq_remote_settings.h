#pragma once
// VtxHqRemoteSettings: the remote settings of HQ's initialization answer
// ("settings", a JSON object in text), kept on the device under the same key
// so an offline start reads those of the last online one.
#include "services/hq/vtx_remote_settings_provider.h"

namespace vtx {

class VtxHqRemoteSettings : public VtxRemoteSettingsProvider {
 public:
  VtxHqRemoteSettings();
  ~VtxHqRemoteSettings() override;

  bool HasKey(const std::string& key) const override;
  int GetInt(const std::string& key, int defaultValue) const override;
  float GetFloat(const std::string& key, float defaultValue) const override;
  bool GetBool(const std::string& key, bool defaultValue) const override;
  std::string GetString(const std::string& key, const std::string& defaultValue) const override;
  nlohmann::json GetObject(const std::string& key, const nlohmann::json& defaultValue) const override;

  static constexpr const char* _remoteSettingsKey = "settings";

  // Subscribes to the client's events once (the first access of the facade).
  void EnsureSubscribed();
  // Reads the cached settings (if any) and reports ready, as without a
  // connection.
  void StartOffline();

 protected:
  const nlohmann::json* RawValue(const std::string& key) const override;

 private:
  void OnInitialized(const nlohmann::json& parameters);
  void OnStatusChanged(int status);
  void UnsubscribeStatus();
  void Unsubscribe();
  void ReadSettings(const std::string& text);
  // The value's text as the settings hold it: strings as they are, the rest
  // as JSON.
  std::optional<std::string> ValueText(const std::string& key) const;

  nlohmann::json _settings = nlohmann::json::object();
  engine::EventToken _initializedToken = 0;
  engine::EventToken _statusToken = 0;
  bool _initializedSubscribed = false;
  bool _statusSubscribed = false;
  bool _subscribedOnce = false;
};

}  // namespace vtx
