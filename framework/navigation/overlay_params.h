#pragma once
// OverlayParams: what an overlay is opened with.
#include <string>

#include "framework/navigation/content_params.h"

namespace VertexNavigation::Models {

class OverlayParams : public ContentParams {
 public:
  OverlayParams() = default;
  OverlayParams(std::string contentType, bool ignoreCloseButton, bool showBackgroundImage, bool animationEnabled)
      : ContentParams(std::move(contentType)),
        IgnoreCloseButton(ignoreCloseButton),
        ShowBackgroundImage(showBackgroundImage),
        AnimationEnabled(animationEnabled) {}

  // For the overlay's own use; the library does not read them.
  bool IgnoreCloseButton = false;
  bool ShowBackgroundImage = false;
  // Whether the overlay scales in and out.
  bool AnimationEnabled = false;
};

}  // namespace VertexNavigation::Models
