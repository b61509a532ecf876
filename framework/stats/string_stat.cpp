/*
 * Moves a StringStat's text in and out through untyped pointers, with the type validated before
 * each cast.
 */
#include "framework/stats/string_stat.h"

namespace vtx {

void StringStat::Reconstruct(const std::string&) {}

void StringStat::GetValue(const StatType& requested, void* out) {
  ValidateType(requested);
  *static_cast<std::string*>(out) = _current;
}

bool StringStat::SetValue(const StatType& given, const void* value) {
  ValidateType(given);
  const auto& text = *static_cast<const std::string*>(value);
  // Equal text returns false here, before BaseStat::SetValue is reached.
  if (_current.Equals(text)) return false;
  _current = text;
  return BaseStat::SetValue(given, value);
}

}  // namespace vtx
