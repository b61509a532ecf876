/*
 * Opens a panel by storing its parameters before the virtual Open initializes and activates it,
 * closes it by calling OnClosed straight after Close, and hands out copies of the stored
 * parameters.
 */
#include "framework/navigation/panel_view.h"

#include "engine/assets/type_info.h"

namespace VertexNavigation {

void PanelView::Reflect(engine::TypeInfo<PanelView>& t) { t.Base<ContentBase>(); }

void PanelView::OpenPanel(std::shared_ptr<Models::PanelParams> params) {
  _panelParams = params;
  Open(std::move(params));
}

void PanelView::Open(std::shared_ptr<Models::PanelParams> params) {
  Initialize(std::move(params));
  InternalActivateContent();
}

void PanelView::ClosePanel() {
  Close();
  OnClosed();
}

std::shared_ptr<Models::PanelParams> PanelView::GetParameters() const {
  return _panelParams ? _panelParams->CreateShallowCopy() : nullptr;
}

}  // namespace VertexNavigation
