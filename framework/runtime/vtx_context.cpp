#include "framework/runtime/vtx_context.h"

#include "engine/core/world.h"

namespace vtx {

Context& Context::Current() {
  if (engine::World* world = engine::World::Current()) return world->Get<Context>();
  // Never destroyed: statics of other parts that end after this file's
  // still reach for their state while they are destroyed.
  static Context* processContext = new Context;
  return *processContext;
}

}  // namespace vtx
