#pragma once
// JSON of collection items. Models are held by shared pointer (they carry
// their listeners, so they have an identity); their JSON is the model's own,
// null for an empty pointer. Everything else goes through nlohmann's
// to_json/from_json.
#include <concepts>
#include <memory>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/runtime/json_object_form.h"
#include "framework/stats/observable_model.h"

namespace vtx::detail {

template <class T>
struct JsonItem {
  static void Write(nlohmann::json& j, const T& value) { j = value; }
  static T Read(const nlohmann::json& j) { return j.get<T>(); }
};

template <class M>
struct JsonItem<std::shared_ptr<M>> {
  static void Write(nlohmann::json& j, const std::shared_ptr<M>& value) {
    if (value)
      j = *value;
    else
      j = nullptr;
  }
  static std::shared_ptr<M> Read(const nlohmann::json& j) {
    if (j.is_null()) return nullptr;
    auto model = std::make_shared<M>();
    from_json(j, *model);
    return model;
  }
};

template <class T>
nlohmann::json ToJsonArray(const std::vector<T>& items) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& item : items) {
    nlohmann::json j;
    JsonItem<T>::Write(j, item);
    array.push_back(std::move(j));
  }
  return array;
}

template <class T>
std::vector<T> FromJsonArray(const nlohmann::json& array) {
  if (!array.is_array()) throw nlohmann::json::type_error::create(302, "expected an array", &array);
  std::vector<T> items;
  items.reserve(array.size());
  for (const auto& j : array) items.push_back(JsonItem<T>::Read(j));
  return items;
}

// The model inside an item, or null for items that are not models.
template <class T>
IObservableModel* ModelOf(const T&) {
  static_assert(!std::is_base_of_v<IObservableModel, T>,
                "hold models in collections by std::shared_ptr: they must keep their identity");
  return nullptr;
}
template <class M>
IObservableModel* ModelOf(const std::shared_ptr<M>& item) {
  if constexpr (std::is_base_of_v<IObservableModel, M>) {
    return item.get();
  } else {
    return nullptr;
  }
}

}  // namespace vtx::detail
