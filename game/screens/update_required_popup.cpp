/*
 * Exposes the click handler by name through reflection and passes each click to HQ's store page,
 * without closing the popup.
 */
#include "game/screens/update_required_popup.h"

#include "engine/assets/type_info.h"
#include "services/hq/vtx_hq.h"

namespace game {

void UpdateRequiredPopup::Reflect(engine::TypeInfo<UpdateRequiredPopup>& t) {
  t.Base<VertexNavigation::PopupView>();
  t.Method("OnOkButtonClicked", &UpdateRequiredPopup::OnOkButtonClicked);
}

void UpdateRequiredPopup::OnOkButtonClicked() { vtx::VtxHq::OpenStorePage(); }

}  // namespace game
