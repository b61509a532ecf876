/*
 * Describes the device from the running Linux system, letting an override win in each getter. The
 * overrides sit in one function-local static, which SetOverrides replaces whole, so a field left
 * unset there goes back to the real source. Model and operating system are read from system files
 * and uname on every call, the language from environment variables, the application fields from
 * Settings. The two formatters work on text passed in and touch neither the system nor the
 * overrides.
 */
#include "engine/platform/system_info.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/platform/settings.h"

namespace engine {
namespace {

SystemInfo::Overrides& CurrentOverrides() {
  static SystemInfo::Overrides overrides;
  return overrides;
}

// A file that cannot be opened reads as empty, which the callers take as "no value" and answer
// with a fallback.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The result is a view into the caller's text and must not outlive it. The casts matter because
// isspace is undefined for negative char values.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// One field of os-release, unquoted.
std::string OsReleaseField(std::string_view text, std::string_view field) {
  while (!text.empty()) {
    auto eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    // Moves on before the line is examined, so the continue below cannot loop on the same line. A
    // last line without a newline leaves text empty and ends the loop.
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    // The '=' must follow the name directly, so NAME does not match NAMESPACE=x. The size test
    // comes first to keep line[field.size()] in range.
    if (line.size() <= field.size() || line.substr(0, field.size()) != field || line[field.size()] != '=')
      continue;
    std::string_view value = line.substr(field.size() + 1);
    // Quotes go only as a matching pair; the size test keeps a lone quote from counting as both
    // ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // Drops the backslash and keeps the character after it, whatever it is. A backslash at the
      // very end has nothing to escape and stays.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      out += value[i];
    }
    return out;
  }
  return {};
}

}  // namespace

std::string SystemInfo::DeviceModel() {
  // Tests whether the optional is set, not its text, so an override with an empty string still
  // wins.
  if (auto& o = CurrentOverrides().deviceModel) return *o;
  // The string from ReadFile lives until the end of this statement, so the trimmed view is still
  // valid while model copies it.
  std::string model(Trim(ReadFile("/sys/devices/virtual/dmi/id/product_name")));
  return model.empty() ? "Linux PC" : model;
}

std::string SystemInfo::OperatingSystem() {
  if (auto& o = CurrentOverrides().operatingSystem) return *o;
  utsname names{};
  if (uname(&names) != 0) return "Linux";
  std::string osRelease = ReadFile("/etc/os-release");
  if (osRelease.empty()) osRelease = ReadFile("/usr/lib/os-release");
  return FormatOperatingSystem(names.sysname, names.release, osRelease);
}

std::string SystemInfo::SystemLanguage() {
  if (auto& o = CurrentOverrides().systemLanguage) return *o;
  // The order in which the C library itself picks the language of messages.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // A variable set to an empty string counts as unset, so the search goes on to the next name.
    if (const char* value = std::getenv(name); value && *value) return LanguageOfLocale(value);
  }
  return LanguageOfLocale("C");
}

std::string SystemInfo::ApplicationIdentifier() {
  if (auto& o = CurrentOverrides().applicationIdentifier) return *o;
  return Settings::GetString("application_identifier");
}

std::string SystemInfo::ApplicationVersion() {
  if (auto& o = CurrentOverrides().applicationVersion) return *o;
  return Settings::GetString("application_version");
}

void SystemInfo::SetOverrides(Overrides overrides) { CurrentOverrides() = std::move(overrides); }
void SystemInfo::ResetOverrides() { CurrentOverrides() = Overrides{}; }

std::string SystemInfo::FormatOperatingSystem(std::string_view sysname, std::string_view release,
                                              std::string_view osRelease) {
  std::string out(sysname.empty() ? "Linux" : sysname);
  // The kernel's version without the distribution's build suffix.
  std::size_t end = 0;
  // "6.1.0-18-amd64" stops at the dash and gives "6.1.0"; a release that starts with neither digit
  // nor dot adds no version.
  while (end < release.size() && (std::isdigit(static_cast<unsigned char>(release[end])) || release[end] == '.'))
    ++end;
  std::string_view version = release.substr(0, end);
  while (!version.empty() && version.back() == '.') version.remove_suffix(1);
  if (!version.empty()) out += " " + std::string(version);

  std::string name = OsReleaseField(osRelease, "NAME");
  for (std::string_view suffix : {" GNU/Linux", " Linux"}) {
    // "Debian GNU/Linux" becomes "Debian" and "Arch Linux" becomes "Arch". The strict size
    // comparison keeps a name from being cut down to nothing.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      name.resize(name.size() - suffix.size());
      break;
    }
  }
  std::string versionId = OsReleaseField(osRelease, "VERSION_ID");
  if (!name.empty()) out += " " + name;
  // A version number without a distribution name would read as part of the kernel's version, so it
  // is left out.
  if (!name.empty() && !versionId.empty()) out += " " + versionId;
  return out;
}

std::string SystemInfo::LanguageOfLocale(std::string_view locale) {
  std::string lang, region;
  std::size_t i = 0;
  // Splits "de_DE.UTF-8" into "de" and "DE"; the encoding or modifier after the region is ignored.
  // Case is normalised here because the comparisons below are exact.
  while (i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])))
    lang += static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i++])));
  if (i < locale.size() && (locale[i] == '_' || locale[i] == '-')) {
    ++i;
    while (i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])))
      region += static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i++])));
  }
  if (lang.empty() || lang == "c" || lang == "posix") return "English";
  if (lang == "zh") return region == "TW" || region == "HK" || region == "MO" ? "ChineseTraditional" : "ChineseSimplified";

  // Keys must be lower case to match lang. Some languages have several codes, such as nb, nn and
  // no, or the older iw beside he.
  static const std::pair<const char*, const char*> kNames[] = {
      {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"},
      {"bg", "Bulgarian"}, {"ca", "Catalan"},    {"cs", "Czech"},      {"da", "Danish"},
      {"nl", "Dutch"},     {"en", "English"},    {"et", "Estonian"},   {"fo", "Faroese"},
      {"fi", "Finnish"},   {"fr", "French"},     {"de", "German"},     {"el", "Greek"},
      {"he", "Hebrew"},    {"iw", "Hebrew"},     {"hi", "Hindi"},      {"hu", "Hungarian"},
      {"is", "Icelandic"}, {"id", "Indonesian"}, {"in", "Indonesian"}, {"it", "Italian"},
      {"ja", "Japanese"},  {"ko", "Korean"},     {"lv", "Latvian"},    {"lt", "Lithuanian"},
      {"nb", "Norwegian"}, {"nn", "Norwegian"},  {"no", "Norwegian"},  {"pl", "Polish"},
      {"pt", "Portuguese"}, {"ro", "Romanian"},  {"ru", "Russian"},    {"sh", "SerboCroatian"},
      {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"}, {"sk", "Slovak"},
      {"sl", "Slovenian"}, {"es", "Spanish"},    {"sv", "Swedish"},    {"th", "Thai"},
      {"tr", "Turkish"},   {"uk", "Ukrainian"},  {"vi", "Vietnamese"},
  };
  for (const auto& [code, name] : kNames)
    if (lang == code) return name;
  return "Unknown";
}

}  // namespace engine
