#pragma once
// VtxHqGameSettings: HQ's switches and identifiers for this game, prepared
// from the boot scene and overlaid by the server's copy. GameSettings: what
// the boot scene configures.
#include <optional>
#include <string>
#include <string_view>

namespace vtx {

struct GameSettings {
  std::string AppStoreId;
  bool PersistentProgressEnabled = false;
  bool SubscriptionEnabled = false;
  bool LegacyMarketingEnabled = false;
};

class VtxHqGameSettings {
 public:
  VtxHqGameSettings() = default;
  VtxHqGameSettings(std::string appStoreId, bool legacyMarketingEnabled, bool subscriptionEnabled,
                    bool persistentProgressEnabled);

  // The server's copy; nothing when the text is not a JSON object or a
  // field has the wrong type. Absent fields stay none, 0 or false.
  static std::optional<VtxHqGameSettings> FromJson(std::string_view text);
  void CopyFrom(const VtxHqGameSettings& other);

  const std::string& AdjustFirstOpenEventToken() const { return Text(adjustFirstOpenEvent); }
  const std::string& AdjustFirstLevelCompletedEvent() const { return Text(adjustFirstLevelCompletedEvent); }
  const std::string& AdjustInterstitialAttemptEvent() const { return Text(adjustInterstitialAttemptEvent); }
  const std::string& AdjustInterstitialShowEvent() const { return Text(adjustInterstitialShowEvent); }
  const std::string& AdjustRewardedShowEvent() const { return Text(adjustRewardedShowEvent); }
  const std::string& AdjustPaymentInitEventToken() const { return Text(adjustPaymentInitEvent); }
  const std::string& AdjustGiftEventToken() const { return Text(adjustGiftEvent); }
  float MinClientVersion() const { return minClientVersion; }
  const std::string& AppStoreId() const { return Text(appStoreId); }
  bool TrackProgress() const { return trackProgress; }
  bool PushEnabled() const { return pushEnabled; }
  bool LiveTuneEnabled() const { return liveTuneEnabled; }
  bool SubscriptionEnabled() const { return subscriptionEnabled; }
  bool LeaderboardEnabled() const { return leaderboardEnabled; }
  bool LegacyMarketingEnabled() const { return legacyMarketingEnabled; }
  bool PersistentProgressEnabled() const { return persistentProgressEnabled; }

  // Fields in the order, and with the names, of the server's JSON.
  std::optional<std::string> adjustFirstOpenEvent;
  std::optional<std::string> adjustFirstLevelCompletedEvent;
  std::optional<std::string> adjustInterstitialAttemptEvent;
  std::optional<std::string> adjustInterstitialShowEvent;
  std::optional<std::string> adjustRewardedShowEvent;
  std::optional<std::string> adjustPaymentInitEvent;
  std::optional<std::string> adjustGiftEvent;
  float minClientVersion = 0;
  std::optional<std::string> appStoreId;
  bool trackProgress = false;
  bool pushEnabled = false;
  bool liveTuneEnabled = false;
  bool subscriptionEnabled = false;
  bool leaderboardEnabled = false;
  bool legacyMarketingEnabled = false;
  bool persistentProgressEnabled = false;  // local only

 private:
  static const std::string& Text(const std::optional<std::string>& value);
};

}  // namespace vtx
