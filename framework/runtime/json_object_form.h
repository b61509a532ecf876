#pragma once
// Classes with their own JSON object form write and read themselves through
// it (ToJsonValue, ReadJson), wherever nlohmann meets them.
#include <concepts>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace vtx {
// Classes with their own JSON object form (the observable collections, the
// serializable dictionary). They also look like containers, and nlohmann
// would otherwise write them as plain arrays.
template <class T>
concept JsonObjectForm = requires(const T& value, T& target, const nlohmann::json& j) {
  { value.ToJsonValue() } -> std::convertible_to<nlohmann::json>;
  target.ReadJson(j);
};
}  // namespace vtx

namespace nlohmann {
template <class T>
struct adl_serializer<T, std::enable_if_t<vtx::JsonObjectForm<T>>> {
  template <class BasicJson>
  static void to_json(BasicJson& j, const T& value) {
    j = value.ToJsonValue();
  }
  template <class BasicJson>
  static void from_json(const BasicJson& j, T& value) {
    value.ReadJson(j);
  }
};
}  // namespace nlohmann
