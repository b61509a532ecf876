#pragma once
// BaseStat: one typed, named, persisted value of the stat store.
//
// A stat is only ever read and written as its own value type: Get<T> and
// Set<T> check T first and raise InvalidCastException otherwise. A real change
// marks the stat dirty (raising Changed); the store writes dirty stats back
// to the preference store and clears the flag.
//
// Get<T> returns numbers, bools, strings and dates by value; observable lists
// and dictionaries by reference to the live collection (changes made through
// it mark the stat dirty); models as a shared pointer to the live model.
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/event.h"
#include "framework/stats/observable_model.h"
#include "framework/stats/stat_type.h"

namespace vtx {

template <class T>
struct StatAccess {
  using Result = T;
  using Slot = T;
  static Result Take(Slot& slot) { return std::move(slot); }
};
template <StatCollection T>
struct StatAccess<T> {
  using Result = T&;
  using Slot = T*;
  static Result Take(Slot& slot) { return *slot; }
};
template <StatModel T>
struct StatAccess<T> {
  using Result = std::shared_ptr<T>;
  using Slot = std::shared_ptr<T>;
  static Result Take(Slot& slot) { return std::move(slot); }
};

// Text in any of its C++ spellings is a string value.
template <class T>
struct StatValueOf {
  using Type = T;
};
template <> struct StatValueOf<const char*> { using Type = std::string; };
template <> struct StatValueOf<char*> { using Type = std::string; };
template <> struct StatValueOf<std::string_view> { using Type = std::string; };
template <std::size_t N> struct StatValueOf<char[N]> { using Type = std::string; };

template <class T>
using StatResult = typename StatAccess<T>::Result;

class BaseStat {
 public:
  virtual ~BaseStat() = default;
  BaseStat(const BaseStat&) = delete;
  BaseStat& operator=(const BaseStat&) = delete;

  // Raised each time the stat becomes dirty.
  engine::OwnedEvent<BaseStat> Changed;

  bool IsDirty() const { return _isDirty; }
  void SetIsDirty(bool dirty);

  template <class T>
  StatResult<T> Get() {
    typename StatAccess<T>::Slot slot{};
    GetValue(StatTypeOf<T>(), &slot);
    return StatAccess<T>::Take(slot);
  }

  // True when the stat's value changed.
  template <class T>
  bool Set(const T& value) {
    using V = typename StatValueOf<std::remove_cvref_t<T>>::Type;
    if constexpr (std::is_same_v<V, std::remove_cvref_t<T>>) {
      return SetValue(StatTypeOf<V>(), &value);
    } else {
      // An absent C string counts as the empty text.
      V text;
      if constexpr (std::is_pointer_v<std::remove_cvref_t<T>>) {
        if (value) text = value;
      } else {
        text = V(value);
      }
      return SetValue(StatTypeOf<V>(), &text);
    }
  }

  virtual const StatType& GetStatType() const = 0;

 protected:
  BaseStat() = default;

  // `out` points to the StatAccess<T>::Slot of the requested T.
  virtual void GetValue(const StatType& requested, void* out) = 0;
  // `value` points to a value of type `given`. The base marks the stat dirty
  // and reports a change; stats call it once they have stored a new value.
  virtual bool SetValue(const StatType& given, const void* value);
  // Raises InvalidCastException (no message) unless `type` is the stat's own.
  virtual void ValidateType(const StatType& type) const;

 private:
  friend class PlayerStats;
  // A save that the store did not keep hands the stat back dirty: its value
  // did not change, so nobody is told again.
  void RestoreDirty() { _isDirty = true; }

  bool _isDirty = false;
};

}  // namespace vtx
