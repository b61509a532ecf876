#pragma once
// ImpressionData: the ads watched of one network and format in a play period,
// with their revenue. JSON keys are the one-letter field names.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vtx {

struct ImpressionData {
  std::optional<std::string> g;  // AdGroupType
  std::optional<std::string> n;  // AdNetwork
  std::optional<std::string> f;  // AdUnitFormat
  int c = 0;                     // WatchCount
  double r = 0;                  // AdRevenue

  std::string Key() const { return n.value_or("") + "_" + f.value_or(""); }
  nlohmann::ordered_json ToJson() const;
  static std::optional<ImpressionData> FromJson(const nlohmann::json& json);
};

}  // namespace vtx
