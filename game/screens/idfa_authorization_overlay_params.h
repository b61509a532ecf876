#pragma once
// IDFAAuthorizationOverlayParams: the tracking-consent overlay's opening, with
// where the request came from.
#include <string>

#include "framework/navigation/overlay_params.h"

namespace game {

class IDFAAuthorizationOverlayParams : public VertexNavigation::Models::OverlayParams {
 public:
  IDFAAuthorizationOverlayParams(bool openedAtStart, bool isInitial, std::string contentType, bool ignoreCloseButton,
                                 bool showBackgroundImage, bool animationEnabled)
      : OverlayParams(std::move(contentType), ignoreCloseButton, showBackgroundImage, animationEnabled),
        OpenedAtStart(openedAtStart),
        IsInitial(isInitial) {}

  // The request comes from the start of the game.
  bool OpenedAtStart = false;
  // It is the first request of this install.
  bool IsInitial = false;
};

}  // namespace game
