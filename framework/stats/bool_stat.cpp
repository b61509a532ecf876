/*
 * Reads and writes the bool behind untyped pointers; the type check must come first, as the casts
 * rely on it.
 */
#include "framework/stats/bool_stat.h"

namespace vtx {

void BoolStat::GetValue(const StatType& requested, void* out) {
  ValidateType(requested);
  *static_cast<bool*>(out) = _current;
}

bool BoolStat::SetValue(const StatType& given, const void* value) {
  ValidateType(given);
  bool v = *static_cast<const bool*>(value);
  if (v == _current) return false;
  _current = v;
  SetIsDirty(true);
  return true;
}

}  // namespace vtx
