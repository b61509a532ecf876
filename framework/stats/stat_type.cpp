/*
 * Shortens a demangled type name by copying it character by character and dropping each qualifier
 * once the "::" after it is reached.
 */
#include "framework/stats/stat_type.h"

#include "engine/routine/type_name.h"

namespace vtx::detail {

namespace {
bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

std::string ShortTypeName(const std::type_info& type) {
  std::string full = engine::DemangledName(type);

  std::string out;
  out.reserve(full.size());
  for (std::size_t i = 0; i < full.size(); ++i) {
    // Dropping stops at the first non-identifier character, so template arguments are shortened in
    // place: "std::vector<vtx::Crate>" becomes "vector<Crate>".
    if (full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':') {
      // Drop the qualifier just written ("std", "vtx", "__cxx11").
      while (!out.empty() && IsIdentifierChar(out.back())) out.pop_back();
      ++i;
      continue;
    }
    out.push_back(full[i]);
  }
  return out;
}

}  // namespace vtx::detail
