/*
 * Converts the record to JSON and back, tolerating fields that are missing or of another type.
 */
#include "services/hq/impression_data.h"

namespace vtx {

// An empty optional is written as null, so all five keys are present; FromJson reads null back as
// empty.
nlohmann::ordered_json ImpressionData::ToJson() const {
  nlohmann::ordered_json j;
  j["g"] = g ? nlohmann::ordered_json(*g) : nlohmann::ordered_json();
  j["n"] = n ? nlohmann::ordered_json(*n) : nlohmann::ordered_json();
  j["f"] = f ? nlohmann::ordered_json(*f) : nlohmann::ordered_json();
  j["c"] = c;
  j["r"] = r;
  return j;
}

std::optional<ImpressionData> ImpressionData::FromJson(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  ImpressionData d;
  auto text = [&](const char* key, std::optional<std::string>& field) {
    auto it = json.find(key);
    if (it != json.end() && it->is_string()) field = it->get<std::string>();
  };
  text("g", d.g);
  text("n", d.n);
  text("f", d.f);
  // A fractional number such as 2.5 is skipped and leaves 0, whereas "r" also takes integers.
  if (auto it = json.find("c"); it != json.end() && it->is_number_integer()) d.c = it->get<int>();
  if (auto it = json.find("r"); it != json.end() && it->is_number()) d.r = it->get<double>();
  return d;
}

}  // namespace vtx
