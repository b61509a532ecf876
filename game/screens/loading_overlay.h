#pragma once
// LoadingOverlay: covers the screen while a popup prepares its content. Its
// ring turns while it is shown, so the player sees the game is busy.
#include "engine/core/object.h"
#include "framework/navigation/overlay_view.h"

namespace engine {
class Transform;
}

namespace game {

class LoadingOverlay : public VertexNavigation::OverlayView {
 public:
  static void Reflect(engine::TypeInfo<LoadingOverlay>& t);

  void Update() override;

 private:
  engine::Ptr<engine::Transform> _spinner;
  float _degreesPerSecond = 270;
};

}  // namespace game
