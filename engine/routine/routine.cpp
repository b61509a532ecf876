/*
 * Steps a routine's coroutine, owns the end of its frame, and finds out whether the function that
 * made it is a member of a given class. For that the class is cut out of the function's signature
 * and compared with the demangled type name, both brought to one spelling first. The answer is
 * kept for the life of the program, so the names a routine hands out stay valid after its frame is
 * gone.
 */
#include "engine/routine/routine.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace engine {

namespace detail {
namespace {
// One spelling for the names that the demangler and the signature write
// apart: anonymous namespaces the same, template arguments and the
// parameter lists of enclosing functions (local classes) gone.
std::string Normalised(std::string_view name) {
  std::string in(name);
  // Must come before the brackets are dropped, or the name of the anonymous namespace would go
  // with them.
  for (std::size_t at; (at = in.find("(anonymous namespace)")) != std::string::npos;)
    in.replace(at, 21, "{anonymous}");
  std::string out;
  int depth = 0;
  for (char c : in) {
    if (c == '<' || c == '(') ++depth;
    if (depth == 0) out += c;
    if ((c == '>' || c == ')') && depth > 0) --depth;
  }
  return out;
}

// "engine::Routine game::Box<T>::Run(int) const [with T = int]" -> "game::Box<T>".
std::string_view Qualifier(std::string_view sig) {
  if (auto with = sig.find(" [with "); with != std::string_view::npos) sig = sig.substr(0, with);
  std::size_t close = sig.rfind(')');
  if (close == std::string_view::npos) return {};
  int depth = 0;
  std::size_t open = close + 1;
  // Walks back from the last ')' to its own '(', so brackets inside the parameter list do not end
  // the search.
  for (std::size_t i = close + 1; i-- > 0;) {
    if (sig[i] == ')') ++depth;
    if (sig[i] == '(' && --depth == 0) {
      open = i;
      break;
    }
  }
  if (open > close) return {};
  std::string_view head = sig.substr(0, open);
  depth = 0;
  std::size_t start = 0;
  // The return type ends at the last space outside brackets; one inside, as in "Map<int, float>",
  // does not count. In the example this leaves "game::Box<T>::Run", and the loop below cuts it at
  // its last outer "::".
  for (std::size_t i = head.size(); i-- > 0;) {
    char c = head[i];
    if (c == '>' || c == ')') ++depth;
    if (c == '<' || c == '(') --depth;
    if (c == ' ' && depth == 0) {
      start = i + 1;
      break;
    }
  }
  std::string_view name = head.substr(start);
  depth = 0;
  for (std::size_t i = name.size(); i-- > 1;) {
    char c = name[i];
    if (c == '>' || c == ')') ++depth;
    if (c == '<' || c == '(') --depth;
    if (depth == 0 && c == ':' && name[i - 1] == ':') return name.substr(0, i - 1);
  }
  return {};
}
}  // namespace

const std::string* MemberClassName(const std::type_info& candidate, const char* signature) {
  // Once per function: the signature is the compiler's own static string.
  static std::mutex mutex;
  static std::unordered_map<const char*, std::string> classes;
  std::lock_guard<std::mutex> lock(mutex);
  // An empty string stands for "no member", so a refusal is remembered as well. Later insertions
  // do not move the map's elements, which keeps the returned pointer good.
  auto [it, added] = classes.try_emplace(signature);
  if (added && Normalised(Qualifier(signature)) == Normalised(DemangledName(candidate)))
    it->second = ShortTypeName(candidate);
  return it->second.empty() ? nullptr : &it->second;
}
}  // namespace detail

bool Routine::MoveNext() {
  if (!_h || _h.done()) return false;
  _h.resume();
  // The exception is taken out of the promise, so it is thrown once; the body has ended by then,
  // and the next call returns false.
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
  // Joined with nothing between: class "Door" and function "Open" give "DoorOpen".
  std::string key(cls);
  key += FunctionName();
  return key;
}

RoutineOwner Routine::Owner() const { return _h ? _h.promise().Owner() : RoutineOwner{}; }

// The coroutine must be suspended, not running, when its frame is destroyed. Clearing the handle
// makes a second call, or the destructor after it, do nothing.
void Routine::Reset() {
  if (_h) {
    _h.destroy();
    _h = {};
  }
}

}  // namespace engine
