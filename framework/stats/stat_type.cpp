#include "framework/stats/stat_type.h"

#include <cxxabi.h>

#include <cstdlib>

namespace vtx::detail {

namespace {
bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

std::string ShortTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string full = (status == 0 && demangled) ? demangled : type.name();
  std::free(demangled);

  std::string out;
  out.reserve(full.size());
  for (std::size_t i = 0; i < full.size(); ++i) {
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
