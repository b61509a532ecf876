#pragma once
// Readable names of C++ types, for messages and keys.
#include <string>
#include <typeinfo>

namespace engine {

// The type's name as written in the source, in full ("game::Box<int>").
std::string DemangledName(const std::type_info& type);
// The unqualified name of a class: no namespaces, enclosing classes or
// template arguments ("Box").
std::string ShortTypeName(const std::type_info& type);

}  // namespace engine
