/*
 * Asks the world's UI draw list to hold the scene while enabled; _holding pairs each hold with one
 * release, even if a callback repeats.
 */
#include "engine/ui/scene_hold.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/ui_draw_list.h"

namespace engine {

void SceneHold::OnEnable() {
  World* w = GetGameObject()->GetWorld();
  if (!w || _holding) return;
  w->Get<UiDrawList>().HoldScene(true);
  _holding = true;
}

void SceneHold::OnDisable() {
  World* w = GetGameObject()->GetWorld();
  if (!w || !_holding) return;
  if (UiDrawList* list = w->Find<UiDrawList>()) list->HoldScene(false);
  _holding = false;
}

}  // namespace engine
