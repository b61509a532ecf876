/*
 * Builds the parameters of a popup prepared behind an overlay, from separate values or around a
 * plain request.
 */
#include "framework/navigation/async_popup_params.h"

namespace VertexNavigation::Models {

AsyncPopupParams::AsyncPopupParams(std::string contentType, int waitTimeInSeconds, bool showLoadingOverlay,
                                   std::string loadingOverlayContentType, VertexNavigation::NavigationType navigationType,
                                   OpeningAnimation /*customOpeningAnimation*/, bool forceShow)
    : PopupParams(std::move(contentType), navigationType, forceShow),
      WaitTimeInSeconds(waitTimeInSeconds),
      ShowLoadingOverlay(showLoadingOverlay) {
  // The member is left out of the initialiser list, so an empty argument leaves its default in
  // place.
  if (!loadingOverlayContentType.empty()) LoadingOverlayContentType = std::move(loadingOverlayContentType);
}

// Turns the overlay on explicitly, since the field defaults to false.
AsyncPopupParams::AsyncPopupParams(const PopupParams& popupParams, int waitTimeInSeconds)
    : PopupParams(popupParams.ContentType, popupParams.NavigationType, popupParams.ForceShow),
      WaitTimeInSeconds(waitTimeInSeconds),
      ShowLoadingOverlay(true) {}

}  // namespace VertexNavigation::Models
