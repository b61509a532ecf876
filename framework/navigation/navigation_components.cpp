/*
 * Makes the navigation types known to the component registry, abstract roles such as the view
 * bases as well as the managers and Nav, so it has to run before scene data that names them is
 * read.
 */
#include "framework/navigation/navigation_components.h"

#include "engine/assets/type_info.h"
#include "framework/navigation/async_popup_view.h"
#include "framework/navigation/blacken_manager.h"
#include "framework/navigation/nav.h"

namespace VertexNavigation {

void RegisterNavigationComponents() {
  using engine::ComponentRegistry;
  // The view bases register so that references to them read from data.
  ComponentRegistry::Register<ContentBase>();
  ComponentRegistry::Register<PanelView>();
  ComponentRegistry::Register<PopupView>();
  ComponentRegistry::Register<OverlayView>();
  ComponentRegistry::Register<AsyncPopupView>();
  ComponentRegistry::Register<ContentManagerBase>();
  ComponentRegistry::Register<PanelManager>();
  ComponentRegistry::Register<PopupManager>();
  ComponentRegistry::Register<OverlayManager>();
  ComponentRegistry::Register<BlackenManager>();
  ComponentRegistry::Register<KivNavigation>();
  // Nav's reflection names KivNavigation as its base, so Nav in scene data can also carry the
  // three manager references.
  ComponentRegistry::Register<Nav>();
}

}  // namespace VertexNavigation
