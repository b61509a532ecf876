#pragma once
// StatType: the value type of a stat, with the short name the store shows in
// its messages and matches collection kinds by ("ObservableList<int>" is an
// observable list whatever its element type).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "framework/runtime/date_time_extensions.h"

namespace vtx {

class IObservableModel;

struct StatType {
  std::type_index id;
  std::string name;

  bool operator==(const StatType& other) const { return id == other.id; }
  bool operator!=(const StatType& other) const { return id != other.id; }
  bool NameContains(std::string_view part) const { return name.find(part) != std::string::npos; }
};

namespace detail {
// The type's name without namespaces ("vtx::Foo<std::pair<int, int>>" gives
// "Foo<pair<int, int>>").
std::string ShortTypeName(const std::type_info& type);
}  // namespace detail

// Short names: plain words for the value types of the store, the demangled
// unqualified name for everything else. Collection headers add their own.
template <class T>
struct StatTypeName {
  static std::string Get() { return detail::ShortTypeName(typeid(T)); }
};
template <> struct StatTypeName<std::int32_t> { static std::string Get() { return "int"; } };
template <> struct StatTypeName<float> { static std::string Get() { return "float"; } };
template <> struct StatTypeName<std::int64_t> { static std::string Get() { return "long"; } };
template <> struct StatTypeName<bool> { static std::string Get() { return "bool"; } };
template <> struct StatTypeName<double> { static std::string Get() { return "double"; } };
template <> struct StatTypeName<std::string> { static std::string Get() { return "string"; } };
template <> struct StatTypeName<DateTime> { static std::string Get() { return "DateTime"; } };
template <> struct StatTypeName<IObservableModel> { static std::string Get() { return "IObservableModel"; } };
template <class T>
struct StatTypeName<std::shared_ptr<T>> {
  static std::string Get() { return StatTypeName<T>::Get(); }
};

template <class T>
const StatType& StatTypeOf() {
  static const StatType type{std::type_index(typeid(T)), StatTypeName<T>::Get()};
  return type;
}

}  // namespace vtx
