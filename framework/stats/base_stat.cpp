/*
 * Holds the dirty flag, change notice and type check that the concrete stats build on.
 */
#include "framework/stats/base_stat.h"

#include "framework/stats/stat_errors.h"

namespace vtx {

void BaseStat::SetIsDirty(bool dirty) {
  _isDirty = dirty;
  // Raised even if the stat was already dirty; listeners see the flag set.
  if (dirty) Changed.Raise();
}

bool BaseStat::SetValue(const StatType&, const void*) {
  SetIsDirty(true);
  return true;
}

void BaseStat::ValidateType(const StatType& type) const {
  if (type != GetStatType()) throw InvalidCastException();
}

}  // namespace vtx
