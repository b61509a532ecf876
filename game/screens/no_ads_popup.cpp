/*
 * Binds two scene fields by name on top of the base popup's; opening and closing stay inherited.
 */
#include "game/screens/no_ads_popup.h"

#include "engine/assets/type_info.h"
#include "engine/ui/button.h"

namespace game {

void NoAdsPopup::Reflect(engine::TypeInfo<NoAdsPopup>& t) {
  t.Base<VertexNavigation::PopupView>();
  t.Field("_purchaseNoAdsButton", &NoAdsPopup::_purchaseNoAdsButton);
  t.Field("_noAdsElement", &NoAdsPopup::_noAdsElement);
}

}  // namespace game
