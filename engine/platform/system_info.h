#pragma once
// What the game may know about the device it runs on. On the desktop the
// values come from the running system; each can be overridden, so tests and
// the debug tools can pose as a given phone.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class SystemInfo {
 public:
  static std::string DeviceModel();
  static std::string OperatingSystem();
  // The language's name in English ("English", "German", "ChineseSimplified").
  static std::string SystemLanguage();
  static std::string ApplicationIdentifier();
  static std::string ApplicationVersion();

  struct Overrides {
    std::optional<std::string> deviceModel;
    std::optional<std::string> operatingSystem;
    std::optional<std::string> systemLanguage;
    std::optional<std::string> applicationIdentifier;
    std::optional<std::string> applicationVersion;
  };
  static void SetOverrides(Overrides overrides);
  static void ResetOverrides();

  // "Linux 6.1.0 Debian 12" from uname's system name and release and the
  // text of /etc/os-release.
  static std::string FormatOperatingSystem(std::string_view sysname, std::string_view release,
                                           std::string_view osRelease);
  // The language named by a locale such as "de_DE.UTF-8"; the C locale is
  // English, a language we have no name for is "Unknown".
  static std::string LanguageOfLocale(std::string_view locale);
};

}  // namespace engine
