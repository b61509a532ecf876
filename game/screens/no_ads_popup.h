#pragma once
// NoAdsPopup: offers the purchase that removes the ads. The purchase itself
// is not part of this game; the popup only carries its button and element.
#include "engine/core/object.h"
#include "framework/navigation/popup_view.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace game {

class NoAdsPopup : public VertexNavigation::PopupView {
 public:
  static void Reflect(engine::TypeInfo<NoAdsPopup>& t);

 private:
  engine::Ptr<engine::Button> _purchaseNoAdsButton;
  engine::Ptr<engine::GameObject> _noAdsElement;
};

}  // namespace game
