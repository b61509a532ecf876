#pragma once
// The state of the user's consent to tracking. Platforms without a consent
// prompt stay at NotNecessary.
#include <string>

namespace vtx {

enum class IDFAAuthorizationStatus : int { NotNecessary = -1, NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

inline std::string ToString(IDFAAuthorizationStatus status) {
  switch (status) {
    case IDFAAuthorizationStatus::NotNecessary: return "NotNecessary";
    case IDFAAuthorizationStatus::NotDetermined: return "NotDetermined";
    case IDFAAuthorizationStatus::Restricted: return "Restricted";
    case IDFAAuthorizationStatus::Denied: return "Denied";
    case IDFAAuthorizationStatus::Authorized: return "Authorized";
  }
  return "Unknown";
}

}  // namespace vtx
