#include "game/screens/common_ui_controller.h"

#include "framework/navigation/nav.h"
#include "framework/navigation/popup_manager.h"
#include "services/hq/vtx_hq_controller_base.h"

namespace game {

void CommonUiController::Initialize() {
  if (_updateRequiredSubscription) return;
  _updateRequiredSubscription = vtx::VtxHqControllerBase::UpdateRequired.Subscribe([] { OnUpdateRequired(); });
}

void CommonUiController::OnUpdateRequired() {
  if (auto* popups = VertexNavigation::Nav::Popup())
    popups->Register(UpdateRequiredPopupType, VertexNavigation::NavigationType::Stack);
}

void CommonUiController::Reset() { _updateRequiredSubscription = {}; }

}  // namespace game
