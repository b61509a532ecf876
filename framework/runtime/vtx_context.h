#pragma once
// vtx::Context: where the framework and the services keep their mutable
// state. Each service puts its state in a struct of its own and reaches it
// through Context::Current().Get<ItsState>(); the static faces the game calls
// (VtxHq, PlayerStats, Nav, ...) forward to it. The context belongs to the
// world that runs the game (it is one of that world's subsystems), so two
// worlds in one process never share a service's state, and destroying a
// world destroys its context, the newest state first.
#include "engine/core/subsystems.h"

namespace vtx {

class Context {
 public:
  Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The current world's context. With no world current (a plain unit test),
  // the process's own one.
  static Context& Current();

  // The state struct of type T, made (value-initialised) on first use.
  template <class T>
  T& Get() {
    return _state.Get<T>();
  }
  template <class T>
  T* Find() const {
    return _state.Find<T>();
  }
  // Destroys every state struct, the newest first: afterwards the context is
  // as a new one.
  void Reset() { _state.Clear(); }

 private:
  engine::Subsystems _state;
};

}  // namespace vtx
