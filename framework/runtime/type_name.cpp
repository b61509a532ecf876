/*
 * Turns a type_info into a readable type name with the C++ ABI's demangler, or gives the raw name
 * when demangling fails.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "framework/runtime/singleton_behaviour.h"

namespace vtx::detail {

std::string FullTypeName(const std::type_info& type) {
  int status = 0;
  // The demangler returns a malloc'ed buffer, hence free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  return (status == 0 && demangled) ? std::string(demangled.get()) : std::string(type.name());
}

}  // namespace vtx::detail
