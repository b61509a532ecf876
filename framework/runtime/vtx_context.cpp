#include "framework/runtime/vtx_context.h"

#include "engine/core/world.h"

namespace vtx {

Context& Context::Current() {
  if (engine::World* world = engine::World::Current()) return world->Get<Context>();
  static Context processContext;
  return processContext;
}

}  // namespace vtx
