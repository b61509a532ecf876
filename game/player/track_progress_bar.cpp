#include "game/player/track_progress_bar.h"

#include <algorithm>

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/path/path_follower.h"
#include "engine/ui/image.h"
#include "game/player/spline_movement_controller.h"

namespace game {
namespace {
// On its way out with the old level (Destroy marks the whole subtree).
bool Going(const engine::Component* c) { return c->GetGameObject()->IsPendingDestroy(); }
}  // namespace

void TrackProgressBar::Reflect(engine::TypeInfo<TrackProgressBar>& type) {
  type.Field("_fillName", &TrackProgressBar::_fillName);
}

void TrackProgressBar::Update() {
  // The runner of the level now playing; a level being replaced gives way.
  if (!_runner || Going(_runner.Get())) {
    _runner = nullptr;
    for (SplineMovementController* r : GetGameObject()->GetWorld()->FindObjectsOfType<SplineMovementController>())
      if (!Going(r)) _runner = r;
  }
  engine::PathFollower* follower = _runner ? _runner->Follower() : nullptr;
  const float length = follower ? follower->Length() : 0;
  _progress = length > 0 ? std::clamp(follower->Distance() / length, 0.0f, 1.0f) : 0;
  if (!_fill && !_fillName.empty())
    if (engine::GameObject* found = GetGameObject()->GetWorld()->Find(_fillName)) _fill = found->GetComponent<engine::Image>();
  if (_fill) _fill->SetFillAmount(_progress);
}

}  // namespace game
