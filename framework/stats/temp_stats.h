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

// Its state (the table, the logger) is the current context's.
class TempStats {
 public:
  static VtxLog& Log();

  // Only keeps the table.
  static void Initialize(StatDictionary& stats);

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
      Log().Error(std::string(statKey) + " does NOT exist in DefaultPlayerStats.");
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

 private:
  static BaseStat& Lookup(std::string_view statKey);
};

struct TempStatsState {
  StatDictionary* stats = nullptr;
  VtxLog log{"PlayerStats", DebugLevels::Info};
};

}  // namespace vtx
