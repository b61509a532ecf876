/*
 * Opens like the base panel view, then sets the success flag to false, anew on each opening.
 */
#include "game/screens/loading_panel.h"

#include "engine/assets/type_info.h"

namespace game {

void LoadingPanel::Reflect(engine::TypeInfo<LoadingPanel>& t) { t.Base<VertexNavigation::PanelView>(); }

void LoadingPanel::Open(std::shared_ptr<VertexNavigation::Models::PanelParams> params) {
  PanelView::Open(std::move(params));
  SetIsSuccess(false);
}

}  // namespace game
