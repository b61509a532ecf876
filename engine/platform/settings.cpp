/*
 * Answers typed lookups by first reducing each source to text, so a value reads the same whether
 * it came from code, the environment or JSON. The state sits in one function-local static, and the
 * getters reach it through Raw, which loads the default file only when neither an override nor the
 * environment has answered. The typed getters then parse that text on each call and log a warning
 * when it does not fit. Load swaps the file values and leaves the overrides alone, while Reset
 * drops both.
 */
#include "engine/platform/settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "engine/core/debug.h"
#include "engine/platform/asset_file.h"
#include "engine/platform/asset_root.h"

namespace engine {
namespace {

struct SettingsState {
  bool loaded = false;
  std::string path;
  nlohmann::json file = nlohmann::json::object();
  // The transparent std::less<> lets find take a string_view without building a std::string first.
  std::map<std::string, std::string, std::less<>> overrides;
};

SettingsState& State() {
  static SettingsState state;
  return state;
}

void EnsureLoaded() {
  if (!State().loaded) Settings::Load(Settings::DefaultPath());
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter matters: tolower is undefined for negative values, which a
  // non-ASCII byte can have as a plain char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The raw text of a setting, or nothing. File values that are not strings are
// given in their JSON spelling (5, true), so every source reads the same way.
std::optional<std::string> Raw(std::string_view key) {
  auto& state = State();
  if (auto it = state.overrides.find(key); it != state.overrides.end()) return it->second;
  // A variable that is set but empty still counts as a value: GetString returns "", while GetInt
  // and GetBool warn and use the default.
  if (const char* env = std::getenv(Settings::EnvironmentName(key).c_str())) return std::string(env);
  EnsureLoaded();
  auto it = state.file.find(std::string(key));
  if (it == state.file.end() || it->is_null() || it->is_object() || it->is_array()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

// Returns a view into the caller's text, which must outlive the result.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
  auto raw = Raw(key);
  return raw ? *raw : std::string(defaultValue);
}

int Settings::GetInt(std::string_view key, int defaultValue) {
  auto raw = Raw(key);
  if (!raw) return defaultValue;
  std::string_view text = Trim(*raw);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses partial parses: for "0.5" from_chars reads 0 and stops at the dot.
  // Numbers too large for an int arrive here through ec, and so does "+5", since from_chars takes
  // no leading plus.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    Debug::LogWarning("Settings: \"" + std::string(key) + "\" is not an integer (" +
                      LoggableValue(key, *raw) + "); using the default");
    return defaultValue;
  }
  return value;
}

bool Settings::GetBool(std::string_view key, bool defaultValue) {
  auto raw = Raw(key);
  if (!raw) return defaultValue;
  std::string text = Lower(Trim(*raw));
  if (text == "true" || text == "1" || text == "yes" || text == "on") return true;
  if (text == "false" || text == "0" || text == "no" || text == "off") return false;
  Debug::LogWarning("Settings: \"" + std::string(key) + "\" is not a boolean (" + LoggableValue(key, *raw) +
                    "); using the default");
  return defaultValue;
}

bool Settings::HasKey(std::string_view key) { return Raw(key).has_value(); }

bool Settings::Load(const std::string& path) {
  auto& state = State();
  // Set before the read, so after a failed load the lookups go to the defaults instead of trying
  // the file again each time.
  state.loaded = true;
  state.path = path;
  state.file = nlohmann::json::object();
  std::string text, error;
  if (!AssetFile::Read(path, text, error)) {
    Debug::LogError("Settings: cannot read the settings file " + path + " (" + error + ")");
    return false;
  }
  // No exceptions: a broken file must not take the game down with it.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  // With exceptions off, a syntax error comes back as a discarded value. Text such as "[1, 2]"
  // parses but has no keys to look up, hence the second test.
  if (parsed.is_discarded() || !parsed.is_object()) {
    Debug::LogError("Settings: " + path + " is not a JSON object; using defaults");
    return false;
  }
  state.file = std::move(parsed);
  return true;
}

std::string Settings::DefaultPath() {
  // An empty DH_SETTINGS counts as unset.
  if (const char* p = std::getenv("DH_SETTINGS"); p && *p) return p;
  return AssetRoot::File("settings.json");
}

const std::string& Settings::LoadedPath() { return State().path; }

void Settings::Set(std::string_view key, std::string_view value) {
  State().overrides.insert_or_assign(std::string(key), std::string(value));
}

void Settings::Unset(std::string_view key) {
  auto& overrides = State().overrides;
  if (auto it = overrides.find(key); it != overrides.end()) overrides.erase(it);
}

void Settings::Reset() { State() = SettingsState{}; }

// Matches anywhere in the name and in either case, so harmless names can be hidden too:
// "monkey_count" contains "key".
bool Settings::IsSensitive(std::string_view key) {
  std::string lower = Lower(key);
  return lower.find("secret") != std::string::npos || lower.find("key") != std::string::npos;
}

std::string Settings::LoggableValue(std::string_view key, std::string_view value) {
  if (IsSensitive(key)) return "<hidden>";
  return "\"" + std::string(value) + "\"";
}

// Keys that differ only in case or punctuation share one variable: "a.b" and "a_b" both give
// DH_SETTING_A_B.
std::string Settings::EnvironmentName(std::string_view key) {
  std::string name = "DH_SETTING_";
  for (unsigned char c : key) name += std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_';
  return name;
}

}  // namespace engine
