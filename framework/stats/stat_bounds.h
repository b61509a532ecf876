#pragma once
// Bounds of the numeric stats, shared by the persisted and the temporary
// store: int reads an IntStat, float a FloatStat, long a LongStat.
#include <cstdint>
#include <type_traits>

#include "framework/stats/base_stat.h"
#include "framework/stats/float_stat.h"
#include "framework/stats/int_stat.h"
#include "framework/stats/long_stat.h"
#include "framework/stats/stat_errors.h"

namespace vtx::detail {

template <class T>
inline constexpr bool kHasBounds =
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, float> || std::is_same_v<T, std::int64_t>;

template <class T>
using BoundedStatOf = std::conditional_t<std::is_same_v<T, std::int32_t>, IntStat,
                                         std::conditional_t<std::is_same_v<T, float>, FloatStat, LongStat>>;

template <class T>
const BoundedStatOf<T>& AsBounded(const BaseStat& stat) {
  auto* bounded = dynamic_cast<const BoundedStatOf<T>*>(&stat);
  if (!bounded) throw InvalidCastException();
  return *bounded;
}

}  // namespace vtx::detail
