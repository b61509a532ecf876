#pragma once
// CommonUiController: wires the backend's "update required" to its popup.
// It lives for the whole run; Initialize runs once at start.
#include "engine/core/event.h"

namespace game {

class CommonUiController {
 public:
  static constexpr const char* UpdateRequiredPopupType = "UpdateRequiredPopup";

  static void Initialize();
  static void Reset();

 private:
  static void OnUpdateRequired();

  static inline engine::Subscription _updateRequiredSubscription;
};

}  // namespace game
