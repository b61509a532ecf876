/*
 * Listens to the connection status from Open to Close and closes on a report that the connection
 * is there. A report of a lost connection changes nothing.
 */
#include "game/screens/no_internet_overlay.h"

#include "engine/assets/type_info.h"
#include "framework/runtime/internet_connection_controller.h"

namespace game {

void NoInternetOverlay::Reflect(engine::TypeInfo<NoInternetOverlay>& t) { t.Base<VertexNavigation::OverlayView>(); }

void NoInternetOverlay::Open(std::shared_ptr<VertexNavigation::Models::OverlayParams> params) {
  OverlayView::Open(std::move(params));
  _statusSubscription = vtx::InternetConnectionController::StatusChanged.Subscribe(
      [this](bool hasConnection) { OnStatusChanged(hasConnection); });
}

void NoInternetOverlay::Close() {
  OverlayView::Close();
  // Emptied so that later reports no longer reach the closed overlay.
  _statusSubscription = {};
}

void NoInternetOverlay::OnStatusChanged(bool hasConnection) {
  if (hasConnection) Close();
}

}  // namespace game
