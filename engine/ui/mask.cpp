/*
 * Registers a mask with the world's UiSystem from Awake until its destructor, and works out its
 * clip box.
 */
#include "engine/ui/mask.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

ClipRect Mask::ScreenClip() const {
  auto* rt = dynamic_cast<RectTransform*>(GetTransform());
  if (!rt) return {};
  Rect r = rt->WorldRect();
  // ClipRect takes two corners: x 10 and width 50 give a right edge of 60.
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

void Mask::Awake() {
  RectTransform::Ensure(GetGameObject());
  if (World* w = GetGameObject()->GetWorld()) UiSystem::For(*w).AddMask(this);
}

Mask::~Mask() {
  if (GameObject* go = GetGameObject(); go && go->GetWorld())
    if (UiSystem* ui = UiSystem::Find(*go->GetWorld())) ui->RemoveMask(this);
}

}  // namespace engine
