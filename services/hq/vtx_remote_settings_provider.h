#pragma once
// VtxRemoteSettingsProvider: named values that HQ sends to the game, read
// through typed getters that fall back to the caller's default.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/event.h"
#include "framework/runtime/vtx_log.h"

namespace vtx {

class VtxRemoteSettingsProvider {
 public:
  virtual ~VtxRemoteSettingsProvider() = default;

  // One fixed update after the settings were received or given up.
  engine::Event<bool> Initialized;
  // As soon as settings were received (true) or found missing (false).
  engine::Event<bool> RemoteSettingsReceived;
  VtxLog Log{"VtxRemoteSettingsProvider", DebugLevels::Info};

  bool IsInitialized() const { return _isInitialized; }
  bool IsRemoteSettingsReceived() const { return _isRemoteSettingsReceived; }

  virtual bool HasKey(const std::string& key) const = 0;
  virtual int GetInt(const std::string& key, int defaultValue) const = 0;
  virtual float GetFloat(const std::string& key, float defaultValue) const = 0;
  virtual bool GetBool(const std::string& key, bool defaultValue) const = 0;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue) const = 0;
  virtual nlohmann::json GetObject(const std::string& key, const nlohmann::json& defaultValue) const = 0;
  // Elements that do not convert to T are skipped; the default when none do.
  template <class T>
  std::vector<T> GetArray(const std::string& key, const std::vector<T>& defaultValue) const;

  void DoAfterInitialized(std::function<void()> action);
  void SetRemoteSettingsReceived(bool received);

 protected:
  // The raw value under the key for GetArray; null when absent.
  virtual const nlohmann::json* RawValue(const std::string& key) const = 0;

 private:
  bool _isInitialized = false;
  bool _isRemoteSettingsReceived = false;
  // Cleared on destruction: the step after the next fixed update does nothing then.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

template <class T>
std::vector<T> VtxRemoteSettingsProvider::GetArray(const std::string& key, const std::vector<T>& defaultValue) const {
  if (!_isRemoteSettingsReceived) {
    Log.Error("KivRemoteSettings did NOT received!");
    return defaultValue;
  }
  const nlohmann::json* raw = RawValue(key);
  if (!raw) return defaultValue;
  if (!raw->is_array()) {
    Log.Error("Incoming object is NOT list!!!!");
    return defaultValue;
  }
  std::vector<T> out;
  for (const auto& element : *raw) {
    if constexpr (std::is_same_v<T, std::string>) {
      if (element.is_string()) out.push_back(element.get<std::string>());
    } else if constexpr (std::is_same_v<T, bool>) {
      if (element.is_boolean()) out.push_back(element.get<bool>());
    } else if constexpr (std::is_integral_v<T>) {
      if (element.is_number_integer()) out.push_back(element.get<T>());
    } else if constexpr (std::is_floating_point_v<T>) {
      if (element.is_number()) out.push_back(element.get<T>());
    } else {
      try {
        out.push_back(element.get<T>());
      } catch (const nlohmann::json::exception&) {
      }
    }
  }
  return out.empty() ? defaultValue : out;
}

}  // namespace vtx
