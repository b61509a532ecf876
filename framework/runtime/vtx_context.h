#pragma once
// vtx::Context: where the framework and the services keep their mutable
// state. Each service puts its state in a struct of its own and reaches it
// through Context::Current().Get<ItsState>(); the static faces the game calls
// (VtxHq, PlayerStats, Nav, ...) forward to it. The context belongs to the
// world that runs the game (it is one of that world's subsystems), so two
// worlds in one process never share a service's state, and destroying a
// world destroys its context, the newest state first.
#include <cstdint>

#include "engine/core/subsystems.h"
#include "engine/core/world.h"

namespace vtx {

class Context {
 public:
  Context() : _serial(NextSerial()) {}
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The current world's context. With no world current (a plain unit test),
  // the process's own one.
  static Context& Current() {
    engine::World* world = engine::World::Current();
    if (world != nullptr && world == _lastWorld && _lastContext != nullptr) return *_lastContext;
    return Lookup(world);
  }

  // The state struct of type T, made (value-initialised) on first use.
  template <class T>
  T& Get() {
    // The static faces ask for their state on every call: the last answer
    // per type is kept, tied to this context's serial, which no other
    // context (nor this one after a reset) ever has.
    static Slot<T> last;
    if (last.serial != _serial) {
      T& state = _state.Get<T>();
      last = {_serial, &state};
    }
    return *last.state;
  }
  template <class T>
  T* Find() const {
    return _state.Find<T>();
  }
  // Destroys every state struct, the newest first: afterwards the context is
  // as a new one.
  void Reset() {
    _serial = NextSerial();  // what a destructor asks for meanwhile is not kept
    _state.Clear();
    _serial = NextSerial();
  }

 private:
  template <class T>
  struct Slot {
    std::uint64_t serial = 0;
    T* state = nullptr;
  };
  static std::uint64_t NextSerial();
  static Context& Lookup(engine::World* world);

  // The context last found for a world; cleared when that context goes, so
  // a world made later at the same address never sees it.
  static inline engine::World* _lastWorld = nullptr;
  static inline Context* _lastContext = nullptr;

  engine::Subsystems _state;
  std::uint64_t _serial;
};

}  // namespace vtx
