#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace hqserver {

// Parsers for the JSON carried inside form fields and for the admin's JSON files. Each returns
// nullopt and sets error on anything it does not accept; none throws.

struct ProgressRecord {
  std::string stepName;
  int64_t stepCount = 0;
  int64_t stepDuration = 0;
  int status = 0;
};
std::optional<std::vector<ProgressRecord>> ParseProgress(std::string_view text, std::string* error);
// The step name the game reports a level's progress under: "L" and the level in three digits
// ("L001", "L010", "L120"). The read-outs and every figure made up for them name levels so.
std::string LevelStepName(int64_t level);

struct Impression {
  std::string group;
  std::string network;
  std::string format;
  int64_t count = 0;
  double revenue = 0;
};
struct SessionRecord {
  std::string key;
  int64_t duration = 0;
  std::vector<Impression> impressions;
};
std::optional<std::vector<SessionRecord>> ParseSessionData(std::string_view text, std::string* error);

// The comma-separated key list of a confirmation.
std::optional<std::vector<std::string>> ParseKeyList(std::string_view text, std::string* error);

struct Attribution {
  bool organic = true;
  std::optional<std::string> refSource, refCampaign, refAdGroup, refCreative;
};
std::optional<Attribution> ParseConversionData(std::string_view text, std::string* error);

// Any JSON object (remote settings, an A/B group's settings).
std::optional<nlohmann::json> ParseJsonObject(std::string_view text, std::string* error);

// The fields of the client's game settings record, with their JSON types checked; keys the
// client does not know are refused so that a typo does not silently do nothing.
std::optional<nlohmann::json> ParseGameSettings(std::string_view text, std::string* error);

struct AbGroup {
  int64_t id = 0;
  int64_t weight = 0;
  std::string settingsJson = "{}";  // an object, dumped
};
struct AbTest {
  int64_t id = 0;
  bool active = true;
  std::vector<AbGroup> groups;
};
// [{"id":1,"active":true,"groups":[{"id":1,"weight":50,"settings":{...}}, ...]}, ...]
std::optional<std::vector<AbTest>> ParseAbTests(std::string_view text, std::string* error);

constexpr size_t kMaxProgressRecords = 1000;
constexpr size_t kMaxSessionRecords = 1000;
constexpr size_t kMaxImpressionsPerRecord = 1000;

}  // namespace hqserver
