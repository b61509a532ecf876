#pragma once
// FloatStat: a 32-bit float stat with bounds.
#include <cstdint>

#include "framework/stats/bounded_stat.h"

namespace vtx {

class FloatStat final : public BoundedStat<float> {
 public:
  using BoundedStat::BoundedStat;
};

}  // namespace vtx
