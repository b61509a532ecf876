/*
 * Reads HQ's game settings from JSON and lays them over the ones prepared on the device. Parsing
 * is strict about types but tolerates missing fields, and a single bad field rejects the whole
 * text. Copying then treats the kinds of field differently: texts and the minimum version replace
 * the old value only when given, while the switches it copies are taken as they are.
 */
#include "services/hq/vtx_hq_game_settings.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "services/hq/vtx_hq_helper.h"

namespace vtx {

VtxHqGameSettings::VtxHqGameSettings(std::string appStoreId, bool legacyMarketingEnabled, bool subscriptionEnabled,
                                     bool persistentProgressEnabled)
    : appStoreId(std::move(appStoreId)),
      subscriptionEnabled(subscriptionEnabled),
      legacyMarketingEnabled(legacyMarketingEnabled),
      persistentProgressEnabled(persistentProgressEnabled) {}

// Returns a reference, so the empty case needs a string that outlives the call; the static one
// serves every unset field.
const std::string& VtxHqGameSettings::Text(const std::optional<std::string>& value) {
  static const std::string empty;
  return value ? *value : empty;
}

std::optional<VtxHqGameSettings> VtxHqGameSettings::FromJson(std::string_view text) {
  auto json = VtxHqHelper::Parse(text);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  VtxHqGameSettings s;
  // Cleared by any field of the wrong type, for instance a pushEnabled of 1 in place of true. Null
  // counts as absent and does no harm.
  bool ok = true;
  auto str = [&](const char* key, std::optional<std::string>& field) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return;
    if (it->is_string())
      field = it->get<std::string>();
    else
      ok = false;
  };
  auto flag = [&](const char* key, bool& field) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return;
    if (it->is_boolean())
      field = it->get<bool>();
    else
      ok = false;
  };
  str("adjustFirstOpenEvent", s.adjustFirstOpenEvent);
  str("adjustFirstLevelCompletedEvent", s.adjustFirstLevelCompletedEvent);
  str("adjustInterstitialAttemptEvent", s.adjustInterstitialAttemptEvent);
  str("adjustInterstitialShowEvent", s.adjustInterstitialShowEvent);
  str("adjustRewardedShowEvent", s.adjustRewardedShowEvent);
  str("adjustPaymentInitEvent", s.adjustPaymentInitEvent);
  str("adjustGiftEvent", s.adjustGiftEvent);
  if (auto it = json.find("minClientVersion"); it != json.end() && !it->is_null()) {
    // Whole numbers are accepted as well, so both 2 and 2.0 read as 2.
    if (it->is_number())
      s.minClientVersion = it->get<float>();
    else
      ok = false;
  }
  str("appStoreId", s.appStoreId);
  flag("trackProgress", s.trackProgress);
  flag("pushEnabled", s.pushEnabled);
  flag("liveTuneEnabled", s.liveTuneEnabled);
  flag("subscriptionEnabled", s.subscriptionEnabled);
  flag("leaderboardEnabled", s.leaderboardEnabled);
  flag("legacyMarketingEnabled", s.legacyMarketingEnabled);
  if (!ok) return std::nullopt;
  return s;
}

void VtxHqGameSettings::CopyFrom(const VtxHqGameSettings& other) {
  auto copyText = [](const std::optional<std::string>& from, std::optional<std::string>& to) {
    // An unset text keeps the current one; a text that is present but empty does replace it.
    if (from) to = from;
  };
  copyText(other.adjustFirstOpenEvent, adjustFirstOpenEvent);
  copyText(other.adjustFirstLevelCompletedEvent, adjustFirstLevelCompletedEvent);
  copyText(other.adjustInterstitialAttemptEvent, adjustInterstitialAttemptEvent);
  copyText(other.adjustInterstitialShowEvent, adjustInterstitialShowEvent);
  copyText(other.adjustRewardedShowEvent, adjustRewardedShowEvent);
  copyText(other.adjustPaymentInitEvent, adjustPaymentInitEvent);
  copyText(other.adjustGiftEvent, adjustGiftEvent);
  copyText(other.appStoreId, appStoreId);
  // Zero stands for "not given", as FromJson leaves it when the field is absent, so a minimum
  // already known survives.
  if (std::fabs(other.minClientVersion) > std::numeric_limits<float>::denorm_min())
    minClientVersion = other.minClientVersion;
  // A plain bool cannot say "absent": a switch missing from the server's JSON arrives as false and
  // turns the local one off. persistentProgressEnabled is neither parsed nor copied, so its local
  // value stays.
  trackProgress = other.trackProgress;
  pushEnabled = other.pushEnabled;
  liveTuneEnabled = other.liveTuneEnabled;
  subscriptionEnabled = other.subscriptionEnabled;
  leaderboardEnabled = other.leaderboardEnabled;
  legacyMarketingEnabled = other.legacyMarketingEnabled;
}

}  // namespace vtx
