#pragma once

namespace vtx::CommonContentTypes {
inline constexpr const char* MainMenuPanel = "MainMenuPanel";
inline constexpr const char* UpdateRequiredPopup = "UpdateRequiredPopup";
inline constexpr const char* LoadingOverlay = "LoadingOverlay";
inline constexpr const char* NoInternetOverlay = "NoInternetOverlay";
inline constexpr const char* IDFAAuthorizationOverlay = "IDFAAuthorizationOverlay";
}  // namespace vtx::CommonContentTypes
