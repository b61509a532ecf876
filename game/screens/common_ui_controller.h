#pragma once
// CommonUiController: wires the backend's events to the common screens: HQ's
// "update required" to its popup, and the consent controller's request for
// the game's own consent overlay to that overlay. A consent request that
// meets another overlay waits for that overlay to close. It lives for the
// whole run; Initialize runs once at start.
#include <string>

#include "engine/core/event.h"

namespace game {

class CommonUiController {
 public:
  static constexpr const char* UpdateRequiredPopupType = "UpdateRequiredPopup";
  static constexpr const char* IDFAAuthorizationOverlayType = "IDFAAuthorizationOverlay";

  static void Initialize();
  static void Reset();

  // The flags of the last consent request.
  static bool OpenedAtStart() { return _openedAtStart; }
  static bool IsInitial() { return _isInitial; }
  static bool IsWaitingForOverlay() { return static_cast<bool>(_overlayClosedSubscription); }

 private:
  static void OnUpdateRequired();
  static void OnIDFACustomUiAuthorizationInitiated(bool openedAtStart, bool isInitial);
  static void OverlayOnClosed(const std::string& contentType);
  static void OpenConsentOverlay();

  static inline bool _openedAtStart = false;
  static inline bool _isInitial = false;
  static inline engine::Subscription _updateRequiredSubscription;
  static inline engine::Subscription _consentSubscription;
  static inline engine::Subscription _overlayClosedSubscription;
};

}  // namespace game
