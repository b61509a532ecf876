#pragma once
// Content types: the plain strings that name a panel, popup or overlay view.
// These are the library's own; a game adds its own the same way.

namespace VertexNavigation {

namespace CommonContentTypes {
inline constexpr const char* MainMenuPanel = "MainMenuPanel";
inline constexpr const char* UpdateRequiredPopup = "UpdateRequiredPopup";
inline constexpr const char* LoadingOverlay = "LoadingOverlay";
inline constexpr const char* NoInternetOverlay = "NoInternetOverlay";
inline constexpr const char* IDFAAuthorizationOverlay = "IDFAAuthorizationOverlay";
}  // namespace CommonContentTypes

namespace AdContentTypes {
inline constexpr const char* AdsNotReadyOverlay = "AdsNotReadyOverlay";
}  // namespace AdContentTypes

}  // namespace VertexNavigation
