#pragma once
// The settings of the build: one JSON file (settings.json in the assets
// folder, AssetRoot, or the file named by DH_SETTINGS) whose entries can each be overridden from the
// environment as DH_SETTING_<UPPERCASE_KEY>. Keys, ids and secrets live here,
// never in the code.
//
// Lookup order for a key: a value given to Set (tests), then the environment,
// then the file, then the caller's default.
#include <string>
#include <string_view>

namespace engine {

class Settings {
 public:
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static int GetInt(std::string_view key, int defaultValue = 0);
  static bool GetBool(std::string_view key, bool defaultValue = false);
  static bool HasKey(std::string_view key);

  // Replaces the file values with those of `path`. A missing or unreadable
  // file logs an error and leaves no file values; returns whether it loaded.
  static bool Load(const std::string& path);
  // DH_SETTINGS, else settings.json in AssetRoot::Path().
  static std::string DefaultPath();
  // The file the values came from (empty before the first load).
  static const std::string& LoadedPath();

  static void Set(std::string_view key, std::string_view value);
  static void Unset(std::string_view key);
  // Forgets every value and the loaded file; the next lookup loads the
  // default file again.
  static void Reset();

  // Names that hold keys or secrets: their values are never written to a log.
  static bool IsSensitive(std::string_view key);
  // What a log line may show of a setting's value.
  static std::string LoggableValue(std::string_view key, std::string_view value);
  static std::string EnvironmentName(std::string_view key);
};

}  // namespace engine
