/*
 * Gathers what identifies this device to the backend and keeps the client's values in the
 * preference store. The constructor settles the device id, records the first launch and gets the
 * advertising id question answered, on iOS through a callback that may come later. VtxHq's
 * registration waits on IsAdvertisingIdReceived and reads the rest from here. The static accessors
 * go straight to the store, so their values are shared by all instances and outlast them.
 */
#include "services/hq/vtx_hq_config.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "engine/core/from_chars.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/system_info.h"
#include "engine/replay/run_anchors.h"
#include "framework/runtime/device_utility.h"
#include "sdks/advertising_id/advertising_id.h"
#include "services/hq/vtx_hq.h"

namespace vtx {

namespace {

// Used for both writing and reading dates: a changed spelling would make dates already stored
// unreadable.
constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};

// A flag that was never stored reads as false.
bool IsOne(const char* key) { return engine::PlayerPrefs::GetInt(key, 0) == 1; }
void SetFlag(const char* key, bool value) { engine::PlayerPrefs::SetInt(key, value ? 1 : 0); }

// A device without an id of its own still needs a stable one. Its randomness
// is the run's (a replay of a fresh install makes the recorded id).
std::string NewDeviceId() {
  const auto random = engine::RunAnchors::IdRandom;
  char text[40];
  // The masks cut a draw to 16 bits, so that %04x, which sets only a minimum width, writes exactly
  // four digits.
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%08x%04x", random(), random() & 0xffff, random() & 0xffff,
                random() & 0xffff, random(), random() & 0xffff);
  return text;
}

}  // namespace

VtxHqConfig::VtxHqConfig(int gameId, std::string secretKey) : GameId(gameId), SecretKey(std::move(secretKey)) {
  // The saved id comes first, so the device keeps its identity even if the platform later reports
  // another. Only when nothing is saved is the platform asked, and then a random id made; the
  // result is saved for the next start.
  DeviceId = SavedDeviceId();
  if (DeviceId.empty()) {
    DeviceId = DeviceUtility::GetDeviceUniqueId();
    if (DeviceId.empty()) DeviceId = NewDeviceId();
    SetSavedDeviceId(DeviceId);
  }
  Language = engine::SystemInfo::SystemLanguage();
  DeviceModel = DeviceUtility::GetDeviceModel();
  DeviceOs = DeviceUtility::GetDeviceOs();
  // The presence of the key is what counts, not its value. The launch date is written in this
  // branch alone, so UserAge keeps counting from the first start.
  if (!engine::PlayerPrefs::HasKey("hqIsFirstTime")) {
    IsFirstSession = true;
    engine::PlayerPrefs::SetInt("hqIsFirstTime", 0);
    SetInitialLaunchTime(UtcNow());
  }
  if (IsIOS()) {
    std::weak_ptr<bool> alive = _alive;
    // The callback captures this, so it must test the weak pointer before touching the object.
    bool asked = sdk::AdvertisingId::Instance().Request(
        [this, alive](const std::string& id, bool trackingEnabled, const std::string& error) {
          if (alive.lock()) OnAdvertisingIdAnswer(id, trackingEnabled, error);
        });
    // When the request could not be made no callback is to be expected; answering here sets the
    // received flag and spares the registration its full wait.
    if (!asked) OnAdvertisingIdAnswer("", false, "no main loop to answer on");
    return;
  }
  // Android hands out no advertising identifier without the ads library,
  // which this game does not carry: the answer is that there is none.
  Log.Info("Advertising Id Received. Id: , TrackingEnabled: False");
  // Set directly, without the AdvertisingIdReceived event and without touching the stored id.
  IsAdvertisingIdReceived = true;
}

VtxHqConfig::~VtxHqConfig() { *_alive = false; }

void VtxHqConfig::OnAdvertisingIdAnswer(const std::string& id, bool trackingEnabled, const std::string& error) {
  Log.Info("Advertising Id Received. Id: " + id + ", TrackingEnabled: " + (trackingEnabled ? "True" : "False"));
  if (!error.empty()) Log.Warning("Advertising Id request: " + error);
  // A platform that answers twice is heard once.
  if (IsAdvertisingIdReceived) return;
  // Set before the id is examined, so a refusal also ends the registration's wait, and before the
  // event, so its listeners see it.
  IsAdvertisingIdReceived = true;
  // Without a usable id the one from an earlier run is cleared, and no event is raised.
  if (id.empty() || id == sdk::AdvertisingId::ZeroId) {
    SetAdvertisingId("");
    return;
  }
  SetAdvertisingId(id);
  AdvertisingIdReceived.Raise();
}

int VtxHqConfig::CurrentPlatformId() {
#if defined(__ANDROID__)
  return AndroidPlatformId;
#else
  return VtxHq::SimulatePlatform;
#endif
}

float VtxHqConfig::ClientVersion() const {
  std::string text = engine::SystemInfo::ApplicationVersion();
  float value = 0;
  auto [end, ec] = engine::FromChars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "1.25" gives 1.25, but "1.2.3" stops after "1.2" and gives 0.
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

int VtxHqConfig::UserAge() const {
  // The launch is stored as a date without a time, so this counts UTC calendar days: a first start
  // on 30 December at 23:00 is age 1 on 31 December at 01:00, 25 hours after the stored midnight.
  auto days = std::chrono::floor<std::chrono::days>(UtcNow() - InitialLaunchTime());
  // A device clock set back gives a negative count, even -1 ms being floored to -1 day; it is
  // reported as 0.
  return static_cast<int>(std::max<long>(0, days.count()));
}

std::string VtxHqConfig::ConversionData() { return engine::PlayerPrefs::GetString("hqConversionData"); }
void VtxHqConfig::SetConversionData(const std::string& v) { engine::PlayerPrefs::SetString("hqConversionData", v); }
std::string VtxHqConfig::RefSource() { return engine::PlayerPrefs::GetString("hqRefSource"); }
void VtxHqConfig::SetRefSource(const std::string& v) { engine::PlayerPrefs::SetString("hqRefSource", v); }
std::string VtxHqConfig::RefCampaign() { return engine::PlayerPrefs::GetString("hqRefCampaign"); }
void VtxHqConfig::SetRefCampaign(const std::string& v) { engine::PlayerPrefs::SetString("hqRefCampaign", v); }
std::string VtxHqConfig::RefAdGroup() { return engine::PlayerPrefs::GetString("hqRefAdGroup"); }
void VtxHqConfig::SetRefAdGroup(const std::string& v) { engine::PlayerPrefs::SetString("hqRefAdGroup", v); }
std::string VtxHqConfig::RefCreative() { return engine::PlayerPrefs::GetString("hqRefCreative"); }
void VtxHqConfig::SetRefCreative(const std::string& v) { engine::PlayerPrefs::SetString("hqRefCreative", v); }

DateTime VtxHqConfig::InitialLaunchTime() {
  // A missing or unreadable date counts as now, which makes UserAge 0; the substitute is not
  // stored.
  return ParseDate(engine::PlayerPrefs::GetString("hqInitialLaunchTime")).value_or(UtcNow());
}
void VtxHqConfig::SetInitialLaunchTime(DateTime v) {
  engine::PlayerPrefs::SetString("hqInitialLaunchTime", FormatDate(v));
}
DateTime VtxHqConfig::LastActiveAt() {
  return ParseDate(engine::PlayerPrefs::GetString("hqLastActiveAt")).value_or(UtcNow());
}
void VtxHqConfig::SetLastActiveAt(DateTime v) { engine::PlayerPrefs::SetString("hqLastActiveAt", FormatDate(v)); }

bool VtxHqConfig::IsAttributionUpdated() { return IsOne("hqIsAttributionUpdated"); }
void VtxHqConfig::SetIsAttributionUpdated(bool v) { SetFlag("hqIsAttributionUpdated", v); }
std::string VtxHqConfig::PushToken() { return engine::PlayerPrefs::GetString("hqPushToken"); }
void VtxHqConfig::SetPushToken(const std::string& v) { engine::PlayerPrefs::SetString("hqPushToken", v); }
bool VtxHqConfig::IsPushTokenSent() { return IsOne("hqIsPushTokenSent"); }
void VtxHqConfig::SetIsPushTokenSent(bool v) { SetFlag("hqIsPushTokenSent", v); }
std::string VtxHqConfig::SavedDeviceId() { return engine::PlayerPrefs::GetString("hqDeviceId", ""); }
void VtxHqConfig::SetSavedDeviceId(const std::string& v) { engine::PlayerPrefs::SetString("hqDeviceId", v); }
bool VtxHqConfig::IsAdvertisingIdUpdated() { return IsOne("hqAdvertisingIdUpdated"); }
// Set to true by VtxHq once the backend has accepted a registration that carried the id.
void VtxHqConfig::SetIsAdvertisingIdUpdated(bool v) { SetFlag("hqAdvertisingIdUpdated", v); }
std::string VtxHqConfig::AdvertisingId() { return engine::PlayerPrefs::GetString("hqAdvertisingId"); }
void VtxHqConfig::SetAdvertisingId(const std::string& v) { engine::PlayerPrefs::SetString("hqAdvertisingId", v); }

std::string VtxHqConfig::GetNonEmptyRefSource() const {
  std::string source = RefSource();
  // The substitute is only returned; RefSource itself stays empty in the store.
  return source.empty() ? "Organic" : source;
}

std::string VtxHqConfig::FormatDate(DateTime date) {
  std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(date)};
  // Months count from 1 and the table from 0, hence the minus one. The day has no leading zero,
  // and the time of day is dropped.
  return std::to_string(static_cast<unsigned>(ymd.day())) + " " + kMonths[static_cast<unsigned>(ymd.month()) - 1] +
         " " + std::to_string(static_cast<int>(ymd.year()));
}

std::optional<DateTime> VtxHqConfig::ParseDate(const std::string& text) {
  std::istringstream in(text);
  unsigned day = 0;
  std::string month;
  int year = 0;
  if (!(in >> day >> month >> year)) return std::nullopt;
  std::string rest;
  // Anything after the year other than white space makes the text invalid.
  if (in >> rest) return std::nullopt;
  for (unsigned m = 0; m < kMonths.size(); ++m) {
    if (month != kMonths[m]) continue;
    // For "30 December 2026" the match is at m = 11, which gives month 12; the result is midnight
    // UTC of that day.
    std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(m + 1), std::chrono::day(day)};
    // Catches days the month does not have, such as 31 April.
    if (!ymd.ok()) return std::nullopt;
    return DateTime(std::chrono::sys_days(ymd));
  }
  return std::nullopt;
}

DateTime VtxHqConfig::UtcNow() {
  // This clock follows the device's setting and can jump back, so a difference between two
  // readings may be negative.
  return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

}  // namespace vtx
