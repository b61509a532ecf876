#pragma once
// LoadingOverlayParams: the loading overlay, with a background and a close
// button.
#include "framework/navigation/content_types.h"
#include "framework/navigation/overlay_params.h"

namespace VertexNavigation::Models {

class LoadingOverlayParams : public OverlayParams {
 public:
  explicit LoadingOverlayParams(bool animationEnabled)
      : OverlayParams(CommonContentTypes::LoadingOverlay, false, true, animationEnabled) {}
};

}  // namespace VertexNavigation::Models
