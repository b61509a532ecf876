#pragma once
// TempStats: the stat operations over a second table that is never
// persisted. Nothing is read from or written to the preference store and no
// save runs; dirty flags and Changed work as for any stat.
#include <string>
#include <string_view>

#include "framework/runtime/vtx_log.h"
#include "framework/stats/base_stat.h"
#include "framework/stats/stat_bounds.h"
#include "framework/stats/stat_dictionary.h"

namespace vtx {

class TempStats {
 public:
  static inline VtxLog Log{"PlayerStats", DebugLevels::Info};

  // Only keeps the table.
  static void Initialize(StatDictionary& stats) { _stats = &stats; }

  // No logging: a missing key raises KeyNotFoundException as it is.
  template <class T>
  static StatResult<T> Get(std::string_view statKey) {
    return Lookup(statKey).template Get<T>();
  }

  template <class T>
  static void Set(std::string_view statKey, const T& value) {
    try {
      Lookup(statKey).Set(value);
    } catch (...) {
      Log.Error(std::string(statKey) + " does NOT exist in DefaultPlayerStats.");
      throw;
    }
  }

  // Bounds of an IntStat, FloatStat or LongStat; any other T raises
  // InvalidCastException.
  template <class T>
  static T GetMin(std::string_view statKey) {
    if constexpr (detail::kHasBounds<T>) {
      return detail::AsBounded<T>(Lookup(statKey)).Min();
    } else {
      throw InvalidCastException();
    }
  }
  template <class T>
  static T GetMax(std::string_view statKey) {
    if constexpr (detail::kHasBounds<T>) {
      return detail::AsBounded<T>(Lookup(statKey)).Max();
    } else {
      throw InvalidCastException();
    }
  }

  static void ResetForTests() { _stats = nullptr; }

 private:
  static BaseStat& Lookup(std::string_view statKey) {
    if (!_stats) throw KeyNotFoundException(std::string(statKey));
    return _stats->At(statKey);
  }

  static inline StatDictionary* _stats = nullptr;
};

}  // namespace vtx
