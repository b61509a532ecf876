#pragma once
// CommonUiController: wires the backend's events to the common screens: HQ's
// "update required" to its popup, and the consent controller's request for
// the game's own consent overlay to that overlay. A consent request that
// meets another overlay waits for that overlay to close. It lives for the
// whole run; Initialize runs once at start. What it keeps (its
// subscriptions, the last request's flags) is state of the framework's
// context, so it goes with the world that runs the game: a new world starts
// with none.
#include <string>

#include "engine/core/event.h"

namespace game {

class CommonUiController {
 public:
  static constexpr const char* UpdateRequiredPopupType = "UpdateRequiredPopup";
  static constexpr const char* IDFAAuthorizationOverlayType = "IDFAAuthorizationOverlay";

  static void Initialize();

  // The flags of the last consent request.
  static bool OpenedAtStart();
  static bool IsInitial();
  static bool IsWaitingForOverlay();

 private:
  static void OnUpdateRequired();
  static void OnIDFACustomUiAuthorizationInitiated(bool openedAtStart, bool isInitial);
  static void OverlayOnClosed(const std::string& contentType);
  static void OpenConsentOverlay();

  struct State;
  static State& Current();
};

}  // namespace game
