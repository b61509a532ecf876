#pragma once
// AdsNotReadyOverlay: tells the player no ad can be shown just now. It opens
// and closes as every overlay does.
#include "framework/navigation/overlay_view.h"

namespace game {

class AdsNotReadyOverlay : public VertexNavigation::OverlayView {
 public:
  static void Reflect(engine::TypeInfo<AdsNotReadyOverlay>& t);
};

}  // namespace game
