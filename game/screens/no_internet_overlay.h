#pragma once
// NoInternetOverlay: tells the player the connection is gone, and closes
// itself as soon as the connectivity monitor reports it back.
#include "engine/core/event.h"
#include "framework/navigation/overlay_view.h"

namespace game {

class NoInternetOverlay : public VertexNavigation::OverlayView {
 public:
  static void Reflect(engine::TypeInfo<NoInternetOverlay>& t);

 protected:
  void Open(std::shared_ptr<VertexNavigation::Models::OverlayParams> params) override;
  void Close() override;

 private:
  void OnStatusChanged(bool hasConnection);

  engine::Subscription _statusSubscription;
};

}  // namespace game
