#pragma once
// engine::Routine: the resumable step sequence of the component model, a C++20
// coroutine that yields wait instructions:
//
//   engine::Routine Blink() {
//     co_yield nullptr;                                // next frame
//     co_yield engine::WaitForSeconds{1.0f};           // one second of game time
//     co_yield engine::WaitForSecondsRealtime{0.5f};   // half a second of real time
//     co_yield engine::WaitUntil{[&] { return ready; }};
//     co_yield engine::WaitForFixedUpdate{};
//     co_yield engine::WaitForEndOfFrame{};
//     co_yield Other();                                // runs Other() to its end first
//   }
//
// A routine is lazy: nothing of its body runs until it is advanced, either by
// the runner (Behaviour::StartCoroutine) or by hand with MoveNext(), the way an
// enumerator is stepped. It also knows the function that made it: the class
// that declares it (for member routines) and the function's name, which is
// where default routine keys come from.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#if __has_include(<source_location>)
#include <source_location>
#endif
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/routine/type_name.h"

namespace engine {

struct WaitForSeconds { float seconds = 0; };
struct WaitForSecondsRealtime { float seconds = 0; };
struct WaitUntil { std::function<bool()> predicate; };
struct WaitWhile { std::function<bool()> predicate; };
struct WaitForFixedUpdate {};
struct WaitForEndOfFrame {};

class RoutinePromise;
struct Instruction;

// A routine of a static class names its class with a first parameter of this
// type, since it has no object to read it from:
//   static Routine Poll(RoutineOf<ConnectionMonitor> = {});
template <class T>
struct RoutineOf {};

// What a routine knows of the object whose member it is, so that the layers
// above can tell whether that object still exists (engine/core fills it in
// for behaviours through RoutineOwnerOf, found by argument lookup).
struct RoutineOwner {
  const void* object = nullptr;
  std::uint32_t world = 0;
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  explicit operator bool() const { return object != nullptr; }
};

namespace detail {
// The name of the class that declares the function of `signature` (a full
// signature, "engine::Routine game::Plain::Run(int)") if that class is
// `candidate`, the type of the function's first parameter; else null. A free
// function taking an object first is no member of its class.
const std::string* MemberClassName(const std::type_info& candidate, const char* signature);
template <class T>
struct IsRoutineOf : std::false_type {};
template <class T>
struct IsRoutineOf<RoutineOf<T>> : std::true_type {
  using type = T;
};
template <class T>
const std::string* DeclaringClassName() {
  static const std::string name = ShortTypeName(typeid(T));
  return &name;
}
// Without a signature to read: the first parameter's class, unless it is a
// standard type (a routine taking a string or a function first is no member
// of it).
template <class T>
const std::string* FirstParameterClassName() {
  static const bool standard = DemangledName(typeid(T)).rfind("std::", 0) == 0;
  return standard ? nullptr : DeclaringClassName<T>();
}
}  // namespace detail

// Where the compiler can name the coroutine's full signature (GCC; Clang from
// the release with __builtin_source_location), a routine's class is read from
// it. Elsewhere the class of the first parameter stands for it, so there a
// free function taking an object first borrows that object's class name.
#if defined(__cpp_lib_source_location)
#define DH_ROUTINE_SIGNATURE 1
#endif

class Routine {
 public:
  using promise_type = RoutinePromise;
  using Handle = std::coroutine_handle<RoutinePromise>;

  Routine() = default;
  explicit Routine(Handle h) : _h(h) {}
  Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { Reset(); _h = std::exchange(o._h, {}); }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  // A routine made by no function (default-constructed or moved from).
  bool IsNull() const { return !_h; }
  explicit operator bool() const { return static_cast<bool>(_h); }

  // Runs the body up to its next yield. False once the body has ended; an
  // exception escaping the body ends it and is rethrown here.
  bool MoveNext();
  bool Done() const { return !_h || _h.done(); }

  // The instruction of the last yield (valid after MoveNext returned true).
  Instruction& Current();

  // Declaring class ("" for a routine that belongs to no class) and name of
  // the function that made the routine.
  std::string_view DeclaringClass() const;
  std::string_view FunctionName() const;
  // The default routine key: declaring class followed by the routine's name;
  // "" for a null routine or one that belongs to no class.
  std::string DefaultKey() const;
  // The behaviour whose member routine this is (empty for other routines).
  RoutineOwner Owner() const;

  void Reset();

 private:
  Handle _h;
};

// What a routine waits for at a yield.
struct Instruction {
  enum class Kind : std::uint8_t { NextFrame, Seconds, SecondsRealtime, Until, While, FixedUpdate, EndOfFrame, Nested };
  Kind kind = Kind::NextFrame;
  float seconds = 0;
  std::function<bool()> predicate;
  Routine nested;
};

class RoutinePromise {
 public:
  RoutinePromise() = default;
  // For member routines the first argument is the object: its static type is
  // the declaring class, confirmed by the function's signature where the
  // compiler gives one.
  template <class Self, class... Rest>
  explicit RoutinePromise(Self& self, Rest&...) {
    using S = std::remove_cvref_t<Self>;
    if constexpr (detail::IsRoutineOf<S>::value) {
      _class = detail::DeclaringClassName<typename detail::IsRoutineOf<S>::type>();
    } else if constexpr (std::is_class_v<S>) {
      _candidate = &typeid(S);
#if !defined(DH_ROUTINE_SIGNATURE)
      _candidateName = detail::FirstParameterClassName<S>();
#endif
      if constexpr (requires { RoutineOwnerOf(self); }) _owner = RoutineOwnerOf(self);
    }
  }

  // The default arguments are evaluated where the compiler calls this, inside
  // the coroutine itself, so they name the routine's own function.
#if defined(DH_ROUTINE_SIGNATURE)
  Routine get_return_object(const char* function = __builtin_FUNCTION(),
                            std::source_location where = std::source_location::current()) {
    return Made(function, where.function_name());
  }
#else
  Routine get_return_object(const char* function = __builtin_FUNCTION()) { return Made(function, nullptr); }
#endif
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept { _exception = std::current_exception(); }

  std::suspend_always yield_value(std::nullptr_t) { return Set(Instruction::Kind::NextFrame); }
  std::suspend_always yield_value(WaitForSeconds w) { _current.seconds = w.seconds; return Set(Instruction::Kind::Seconds); }
  std::suspend_always yield_value(WaitForSecondsRealtime w) {
    _current.seconds = w.seconds;
    return Set(Instruction::Kind::SecondsRealtime);
  }
  std::suspend_always yield_value(WaitUntil w) { _current.predicate = std::move(w.predicate); return Set(Instruction::Kind::Until); }
  std::suspend_always yield_value(WaitWhile w) { _current.predicate = std::move(w.predicate); return Set(Instruction::Kind::While); }
  std::suspend_always yield_value(WaitForFixedUpdate) { return Set(Instruction::Kind::FixedUpdate); }
  std::suspend_always yield_value(WaitForEndOfFrame) { return Set(Instruction::Kind::EndOfFrame); }
  std::suspend_always yield_value(Routine&& nested) { _current.nested = std::move(nested); return Set(Instruction::Kind::Nested); }
  // Handing on an instruction taken from another routine (a wrapper stepping
  // an inner routine by hand passes its waits through unchanged).
  std::suspend_always yield_value(Instruction&& instruction) { _current = std::move(instruction); return {}; }

  Instruction& Current() { return _current; }
  std::exception_ptr TakeException() { return std::exchange(_exception, nullptr); }
  const std::string* DeclaringClass() const { return _class; }
  const char* Function() const { return _function; }
  const RoutineOwner& Owner() const { return _owner; }

 private:
  Routine Made(const char* function, const char* signature) {
    _function = function;
    // A lambda's first parameter is its closure: no class of anyone's.
    if (_candidate && std::string_view(function) != "operator()")
      _class = signature ? detail::MemberClassName(*_candidate, signature) : _candidateName;
    return Routine(Routine::Handle::from_promise(*this));
  }

  std::suspend_always Set(Instruction::Kind kind) {
    _current.kind = kind;
    return {};
  }

  Instruction _current;
  std::exception_ptr _exception;
  const std::string* _class = nullptr;
  const std::type_info* _candidate = nullptr;
  const std::string* _candidateName = nullptr;
  const char* _function = "";
  RoutineOwner _owner;
};

}  // namespace engine
