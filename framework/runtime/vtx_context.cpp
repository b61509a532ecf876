#include "framework/runtime/vtx_context.h"

#include "engine/core/world.h"

namespace vtx {
namespace {
std::uint64_t g_nextSerial = 0;
}  // namespace

std::uint64_t Context::NextSerial() { return ++g_nextSerial; }

Context::~Context() {
  _serial = NextSerial();
  _state.Clear();
  if (_lastContext == this) {
    _lastContext = nullptr;
    _lastWorld = nullptr;
  }
}

Context& Context::Lookup(engine::World* world) {
  if (world) {
    Context& context = world->Get<Context>();
    _lastWorld = world;
    _lastContext = &context;
    return context;
  }
  // Never destroyed: statics of other parts that end after this file's
  // still reach for their state while they are destroyed.
  static Context* processContext = new Context;
  return *processContext;
}

}  // namespace vtx
