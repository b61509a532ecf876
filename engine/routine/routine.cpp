#include "engine/routine/routine.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

namespace detail {
std::string ShortTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string full = (status == 0 && demangled) ? demangled.get() : type.name();
  // Drop template arguments, then namespaces and enclosing classes.
  if (auto lt = full.find('<'); lt != std::string::npos) full.erase(lt);
  if (auto colon = full.rfind("::"); colon != std::string::npos) full.erase(0, colon + 2);
  return full;
}
}  // namespace detail

bool Routine::MoveNext() {
  if (!_h || _h.done()) return false;
  _h.resume();
  if (auto ex = _h.promise().TakeException()) std::rethrow_exception(ex);
  return !_h.done();
}

Instruction& Routine::Current() { return _h.promise().Current(); }

std::string_view Routine::DeclaringClass() const {
  if (!_h || !_h.promise().DeclaringClass()) return {};
  return *_h.promise().DeclaringClass();
}

std::string_view Routine::FunctionName() const { return _h ? std::string_view(_h.promise().Function()) : std::string_view(); }

std::string Routine::DefaultKey() const {
  std::string_view cls = DeclaringClass();
  if (cls.empty()) return {};
  std::string key(cls);
  key += FunctionName();
  return key;
}

void Routine::Reset() {
  if (_h) {
    _h.destroy();
    _h = {};
  }
}

}  // namespace engine
