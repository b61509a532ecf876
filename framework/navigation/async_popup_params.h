#pragma once
// AsyncPopupParams: a popup that prepares its content first, behind a
// loading overlay, within a time limit.
#include <functional>
#include <string>

#include "framework/navigation/content_types.h"
#include "framework/navigation/popup_params.h"

namespace engine {
class GameObject;
}

namespace VertexNavigation::Models {

class AsyncPopupParams : public PopupParams {
 public:
  using OpeningAnimation = std::function<void(engine::GameObject*, std::function<void()>)>;

  // An empty loadingOverlayContentType keeps "LoadingOverlay";
  // customOpeningAnimation is accepted and not stored.
  AsyncPopupParams(std::string contentType, int waitTimeInSeconds, bool showLoadingOverlay,
                   std::string loadingOverlayContentType = CommonContentTypes::LoadingOverlay,
                   VertexNavigation::NavigationType navigationType = VertexNavigation::NavigationType::Queue,
                   OpeningAnimation customOpeningAnimation = {}, bool forceShow = false);
  // Wraps a plain request: its content type, ForceShow and NavigationType
  // (not its callbacks), behind the loading overlay.
  AsyncPopupParams(const PopupParams& popupParams, int waitTimeInSeconds);

  // Seconds allowed for preparing the content; -1: no limit.
  int WaitTimeInSeconds = -1;
  bool ShowLoadingOverlay = false;
  std::string LoadingOverlayContentType = CommonContentTypes::LoadingOverlay;
};

}  // namespace VertexNavigation::Models
