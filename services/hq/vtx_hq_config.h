#pragma once
// VtxHqConfig: who this device is to HQ, and the client's entries in the
// preference store (keys beginning with "hq").
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "framework/runtime/date_time_extensions.h"
#include "framework/runtime/vtx_log.h"

namespace vtx {

class VtxHqConfig {
 public:
  static inline engine::StaticEvent<VtxHqConfig> AdvertisingIdReceived;

  static constexpr int IosPlatformId = 1;
  static constexpr int AndroidPlatformId = 2;

  VtxHqConfig(int gameId, std::string secretKey);
  ~VtxHqConfig();
  VtxHqConfig(const VtxHqConfig&) = delete;
  VtxHqConfig& operator=(const VtxHqConfig&) = delete;

  int GameId;
  std::string SecretKey;
  bool IsAdvertisingIdReceived = false;
  std::string DeviceId;
  std::string DeviceModel;
  std::string DeviceOs;
  std::string Language;
  bool IsFirstSession = false;
  int AbTestId = 0;
  int AbTestGroup = 0;
  VtxLog Log{"VtxHqConfig", DebugLevels::Info};

 private:
  void OnAdvertisingIdAnswer(const std::string& id, bool trackingEnabled, const std::string& error);
  // Lets an answer that arrives after this config is gone find nobody.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

 public:

  int PlatformId() const { return CurrentPlatformId(); }
  // iOS 1, Android 2; the desktop reports VtxHq::SimulatePlatform, and
  // behaves as the phone that number names (Android unless it is iOS).
  static int CurrentPlatformId();
  static bool IsIOS() { return CurrentPlatformId() == IosPlatformId; }
  std::uint8_t Environment() const { return 3; }
  // The application version as a decimal; 0 when it is not one.
  float ClientVersion() const;
  int UserAge() const;

  static std::string ConversionData();
  static void SetConversionData(const std::string& value);
  static std::string RefSource();
  static void SetRefSource(const std::string& value);
  static std::string RefCampaign();
  static void SetRefCampaign(const std::string& value);
  static std::string RefAdGroup();
  static void SetRefAdGroup(const std::string& value);
  static std::string RefCreative();
  static void SetRefCreative(const std::string& value);
  static DateTime InitialLaunchTime();
  static void SetInitialLaunchTime(DateTime value);
  static DateTime LastActiveAt();
  static void SetLastActiveAt(DateTime value);
  static bool IsAttributionUpdated();
  static void SetIsAttributionUpdated(bool value);
  static std::string PushToken();
  static void SetPushToken(const std::string& value);
  static bool IsPushTokenSent();
  static void SetIsPushTokenSent(bool value);
  static std::string SavedDeviceId();
  static void SetSavedDeviceId(const std::string& value);
  static bool IsAdvertisingIdUpdated();
  static void SetIsAdvertisingIdUpdated(bool value);
  static std::string AdvertisingId();
  static void SetAdvertisingId(const std::string& value);

  std::string GetNonEmptyRefSource() const;

  // The stored date form: "30 December 2026" (day, full month name, year).
  static std::string FormatDate(DateTime date);
  // Nothing for text that is not such a date.
  static std::optional<DateTime> ParseDate(const std::string& text);

  // The device's clock, UTC.
  static DateTime UtcNow();
};

}  // namespace vtx
