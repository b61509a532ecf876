/*
 * Makes the screens' component types known to the engine's component registry in one call. Scene
 * data names a component by its type, as in "type": "NoInternetOverlay", so the call belongs
 * before the first scene that uses one of these types is built. The function keeps no state of its
 * own and hands each type over as a template argument.
 */
#include "game/screens/screens_components.h"

#include "engine/assets/type_info.h"
#include "game/screens/ads_not_ready_overlay.h"
#include "game/screens/common_ui_starter.h"
#include "game/screens/consent_overlay.h"
#include "game/screens/currency_element.h"
#include "game/screens/idfa_authorization_overlay.h"
#include "game/screens/loading_overlay.h"
#include "game/screens/no_ads_popup.h"
#include "game/screens/vtx_button.h"
#include "game/screens/game_back_button.h"
#include "game/screens/game_over_panel.h"
#include "game/screens/in_game_panel.h"
#include "game/screens/loading_panel.h"
#include "game/screens/moving_coin_animator.h"
#include "game/screens/music_toggle.h"
#include "game/screens/no_internet_overlay.h"
#include "game/screens/success_words_element.h"
#include "game/screens/ui_scale_utility.h"
#include "game/screens/update_required_popup.h"

namespace game {

// A new screen component needs its include above and a line here. Without the line the code still
// compiles, and the gap shows only when scene data asks for the type.
void RegisterScreensComponents() {
  engine::ComponentRegistry::Register<InGamePanel>();
  engine::ComponentRegistry::Register<LoadingPanel>();
  engine::ComponentRegistry::Register<GameOverPanel>();
  engine::ComponentRegistry::Register<CurrencyElement>();
  engine::ComponentRegistry::Register<MovingCoinAnimator>();
  engine::ComponentRegistry::Register<SuccessWordsElement>();
  engine::ComponentRegistry::Register<NoInternetOverlay>();
  engine::ComponentRegistry::Register<UpdateRequiredPopup>();
  engine::ComponentRegistry::Register<UIScaleUtility>();
  engine::ComponentRegistry::Register<IDFAAuthorizationOverlay>();
  engine::ComponentRegistry::Register<ConsentOverlay>();
  engine::ComponentRegistry::Register<LoadingOverlay>();
  engine::ComponentRegistry::Register<AdsNotReadyOverlay>();
  engine::ComponentRegistry::Register<NoAdsPopup>();
  engine::ComponentRegistry::Register<VtxButton>();
  engine::ComponentRegistry::Register<CommonUiStarter>();
  engine::ComponentRegistry::Register<GameBackButton>();
  engine::ComponentRegistry::Register<MusicToggle>();
}

}  // namespace game
