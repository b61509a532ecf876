/*
 * Registers the base overlay's fields and adds none of its own.
 */
#include "game/screens/ads_not_ready_overlay.h"

#include "engine/assets/type_info.h"

namespace game {

void AdsNotReadyOverlay::Reflect(engine::TypeInfo<AdsNotReadyOverlay>& t) { t.Base<VertexNavigation::OverlayView>(); }

}  // namespace game
