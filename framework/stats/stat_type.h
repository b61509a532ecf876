#pragma once
// StatType: the value type of a stat, its kind (a plain value, an observable
// list or dictionary, a model: what decides how the store reads and writes
// it), and the short name the store shows in its messages. The kind comes
// from the type itself, never from its name.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "engine/routine/type_name.h"
#include "framework/runtime/date_time_extensions.h"

namespace vtx {

class IObservableModel;

// Collections that a stat hands out by reference declare this tag, and their
// kind (StatKind::List or StatKind::Dict) as CollectionKind.
template <class T>
concept StatCollection = requires { typename T::IsObservableCollection; };
template <class T>
concept StatModel = std::is_base_of_v<IObservableModel, T>;

enum class StatKind { Value, List, Dict, Model };

template <class T>
struct StatKindOf {
  static constexpr StatKind value = StatKind::Value;
};
template <StatCollection T>
struct StatKindOf<T> {
  static constexpr StatKind value = T::CollectionKind;
};
template <StatModel T>
struct StatKindOf<T> {
  static constexpr StatKind value = StatKind::Model;
};
template <class T>
struct StatKindOf<std::shared_ptr<T>> : StatKindOf<T> {};

struct StatType {
  std::type_index id;
  std::string name;
  StatKind kind = StatKind::Value;

  bool operator==(const StatType& other) const { return id == other.id; }
  bool operator!=(const StatType& other) const { return id != other.id; }
  // An observable list or dictionary, or a model: stored as its JSON text.
  bool IsCollection() const { return kind != StatKind::Value; }
};

// Short names: plain words for the value types of the store, the class's
// unqualified name for everything else. Collection headers add their own.
template <class T>
struct StatTypeName {
  static std::string Get() { return engine::ShortTypeName(typeid(T)); }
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
  static const StatType type{std::type_index(typeid(T)), StatTypeName<T>::Get(), StatKindOf<T>::value};
  return type;
}

}  // namespace vtx
