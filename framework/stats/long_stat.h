#pragma once
// LongStat: a 64-bit signed int stat with bounds.
#include <cstdint>

#include "framework/stats/bounded_stat.h"

namespace vtx {

class LongStat final : public BoundedStat<std::int64_t> {
 public:
  using BoundedStat::BoundedStat;
};

}  // namespace vtx
