#pragma once
// IntStat: a 32-bit signed int stat with bounds.
#include <cstdint>

#include "framework/stats/bounded_stat.h"

namespace vtx {

class IntStat final : public BoundedStat<std::int32_t> {
 public:
  using BoundedStat::BoundedStat;
};

}  // namespace vtx
