/*
 * Hands out the current world's draw list, or one static list when no world is current.
 */
#include "engine/render/ui_draw_list.h"

#include "engine/core/world.h"

namespace engine {

UiDrawList& UiDrawList::Main() {
  if (World* world = World::Current()) return world->Get<UiDrawList>();
  static UiDrawList detached;
  return detached;
}

}  // namespace engine
