#include "game/screens/loading_overlay.h"

#include "engine/assets/type_info.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace game {

void LoadingOverlay::Reflect(engine::TypeInfo<LoadingOverlay>& t) {
  t.Base<VertexNavigation::OverlayView>();
  t.Field("_spinner", &LoadingOverlay::_spinner);
  t.Field("_degreesPerSecond", &LoadingOverlay::_degreesPerSecond);
}

void LoadingOverlay::Update() {
  // Real time: a popup may prepare while the game's clock stands still.
  if (engine::Transform* spinner = _spinner.Get())
    spinner->Rotate(engine::Vector3(0, 0, -_degreesPerSecond * engine::Time::UnscaledDeltaTime()));
}

}  // namespace game
