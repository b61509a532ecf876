/*
 * Makes readable type names with the C++ ABI demangler, falling back to the raw name when that
 * fails; ShortTypeName trims the result.
 */
#include "engine/routine/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

std::string DemangledName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  return (status == 0 && demangled) ? std::string(demangled.get()) : std::string(type.name());
}

std::string ShortTypeName(const std::type_info& type) {
  std::string full = DemangledName(type);
  // Drop template arguments, then namespaces and enclosing classes.
  if (auto lt = full.find('<'); lt != std::string::npos) full.erase(lt);
  // Must follow the cut above, or a "::" inside the arguments would match: game::Box<a::B> becomes
  // game::Box, then Box.
  if (auto colon = full.rfind("::"); colon != std::string::npos) full.erase(0, colon + 2);
  return full;
}

}  // namespace engine
