#pragma once
// BoundedStat<V>: a number with inclusive bounds; writes are clamped into
// them. The shared body of IntStat, FloatStat and LongStat.
#include <cmath>
#include <limits>
#include <type_traits>

#include "framework/stats/base_stat.h"
#include "framework/stats/obscured.h"

namespace vtx {

template <class V>
class BoundedStat : public BaseStat {
 public:
  BoundedStat(V min, V max, V current) : _min(min), _max(max), _current(current) {}
  BoundedStat(V min, V max) : BoundedStat(min, max, min) {}

  V Min() const { return _min; }
  V Max() const { return _max; }
  V Current() const { return _current; }

  const StatType& GetStatType() const override { return StatTypeOf<V>(); }

 protected:
// The type check throws before a slot or value of another type is touched;
// GCC, inlining a wrong-typed call, still sees the access on a path it cannot
// rule out and warns about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
  void GetValue(const StatType& requested, void* out) override {
    ValidateType(requested);
    *static_cast<V*>(out) = _current;
  }

  bool SetValue(const StatType& given, const void* value) override {
    ValidateType(given);
    V v = *static_cast<const V*>(value);
    const V min = _min, max = _max;
    if (v < min)
      v = min;
    else if (v > max)
      v = max;
    if (Equal(v, _current)) return false;
    _current = v;
    return BaseStat::SetValue(given, value);
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

 private:
  static bool Equal(V a, V b) {
    if constexpr (std::is_floating_point_v<V>) {
      return std::fabs(a - b) < std::numeric_limits<V>::denorm_min();
    } else {
      return a == b;
    }
  }

  Obscured<V> _min;
  Obscured<V> _max;
  Obscured<V> _current;
};

}  // namespace vtx
