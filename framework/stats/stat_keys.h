/*
 * Gives the reserved keys one compile-time spelling, so code that adds a stat and code that looks
 * it up pass the same text to the string_view lookups of StatDictionary and TempStats. The views
 * point at string literals, which live as long as the program, so they can be kept without a copy.
 */
#pragma once
// Keys reserved for the framework's own stats. Games declare no stat of their
// own under them ("Vibration" is the one a game shares on purpose).
#include <string_view>

namespace vtx {

struct StatKeys {
  static constexpr std::string_view IsVip = "IsVip";
  // The text differs from the constant's name here, as it does for IsAdsActive,
  // SubscriptionEndDate and the constants ending in Key: looking up "IsFirstSession" misses a stat
  // added under "FirstSession".
  static constexpr std::string_view IsFirstSession = "FirstSession";
  static constexpr std::string_view IsAdsActive = "Ads";
  static constexpr std::string_view InitialLaunchTime = "InitialLaunchTime";
  static constexpr std::string_view SubscriptionEndDate = "SubsEndDate";
  static constexpr std::string_view LastActiveAt = "LastActiveAt";
  static constexpr std::string_view TotalPlayCount = "TotalPlayCount";
  static constexpr std::string_view TotalInterstitialCount = "TotalInterstitialCount";
  static constexpr std::string_view AdjustIdUpdated = "AdjustIdUpdated";
  static constexpr std::string_view GameStart = "GameStart";
  static constexpr std::string_view PushRegistered = "PushRegistered";
  static constexpr std::string_view PushSubscribed = "PushSubscribed";
  static constexpr std::string_view PushAsked = "PushAsked";
  static constexpr std::string_view PushToken = "PushToken";
  static constexpr std::string_view OneSignalId = "OneSignalId";
  static constexpr std::string_view PushTokenSent = "PushTokenSent";
  static constexpr std::string_view UnclaimedRewards = "UnclaimedRewards";
  static constexpr std::string_view ReceiptPrefKey = "Receipt";
  static constexpr std::string_view AdjustIdKey = "AdjustId";
  static constexpr std::string_view RateUsGiftExpireKey = "RateUsGift";
  static constexpr std::string_view AbTestId = "AbTestId";
  static constexpr std::string_view AbTestGroup = "AbTestGroup";
  static constexpr std::string_view RateUsShown = "RateUsShown";
  // StatDictionary::Add throws on a key already in the table, so only one side can add this stat
  // to a given table.
  static constexpr std::string_view Vibration = "Vibration";
};

}  // namespace vtx
