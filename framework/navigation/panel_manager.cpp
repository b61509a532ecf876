/*
 * Keeps one panel open at a time. Open refuses while another is active, so replacing a panel goes
 * through ChangePanel, which closes the current one and opens the next in a callback. Closing is
 * completed by the manager itself, which calls the panel's OnClosed straight after its Close.
 */
#include "framework/navigation/panel_manager.h"

#include <stdexcept>

#include "engine/assets/type_info.h"

namespace VertexNavigation {

void PanelManager::Reflect(engine::TypeInfo<PanelManager>& t) {
  t.Base<ContentManagerBase>();
  t.Method("Close", &PanelManager::Close);
  // ChangePanel is overloaded, so the cast picks the version taking a string.
  t.Method("ChangePanel", static_cast<void (PanelManager::*)(const std::string&)>(&PanelManager::ChangePanel));
}

PanelManager::PanelManager() { Log = vtx::VtxLog("PanelManager", vtx::DebugLevels::Info); }

PanelView* PanelManager::ActivePanelView() const { return dynamic_cast<PanelView*>(ActiveView()); }

ContentBase* PanelManager::Open(const std::string& contentType) {
  return Open(std::make_shared<Models::PanelParams>(contentType));
}

ContentBase* PanelManager::Open(std::shared_ptr<Models::PanelParams> panelParams) {
  if (ContentBase* active = ActiveView()) {
    Log.Error(active->ContentType + " is ALREADY opened. Close it or use ChangePanel");
    return nullptr;
  }
  if (panelParams) Log.Debug("Opening Panel: " + panelParams->ContentType);
  ContentBase* view = Initialize(panelParams);
  if (view == nullptr) return nullptr;
  auto* panel = static_cast<PanelView*>(view);  // Initialize accepts panels only
  // Set before Open, so the panel can already read its parameters while opening.
  panel->_panelParams = panelParams;
  panel->Open(std::move(panelParams));
  return view;
}

void PanelManager::ChangePanel(const std::string& contentType) {
  ChangePanel(std::make_shared<Models::PanelParams>(contentType));
}

void PanelManager::ChangePanel(std::shared_ptr<Models::PanelParams> panelParams) {
  if (!panelParams) {
    Log.Error("Content Params could NOT be found!");
    return;
  }
  // Asking for the panel already shown does nothing: it is neither closed nor reopened, even if
  // the other parameters differ.
  if (CompareActiveContentType(panelParams->ContentType)) return;
  Log.Debug("Changing Panel To: " + panelParams->ContentType);
  // The callback may run after this manager is gone, so it holds an engine::Ptr and checks it
  // instead of capturing this.
  engine::Ptr<PanelManager> self(this);
  // With PanelA shown, a change to PanelB closes PanelA first. Calling Open directly would log an
  // error and return null.
  CloseAndDo([self, panelParams] {
    if (PanelManager* manager = self.Get()) manager->Open(panelParams);
  });
}

PanelView* PanelManager::GetPanelView(const std::string& contentType) {
  const ContentDefinitionDictionary& table = Definitions();
  // Throws std::invalid_argument here, where OverlayManager's lookup throws KeyNotFoundException;
  // callers must catch the right one.
  if (!table.ContainsKey(contentType))
    throw std::invalid_argument("Content type " + contentType + " is not defined as a panel!");
  return dynamic_cast<PanelView*>(table[contentType].Get());
}

void PanelManager::Close() {
  ContentManagerBase::Close();
  PanelView* panel = ActivePanelView();
  if (panel == nullptr) return;
  Log.Debug("Closing Panel: " + panel->ContentType);
  panel->Close();
  // Overlay views report OnClosed themselves after their animation; for panels it is reported
  // here, so a panel's Close should not report it as well.
  panel->OnClosed();
}

void PanelManager::ContentClosed(bool isSuccess) {
  // Remembers the panel before the base call, while ActiveView still gives the one being closed.
  if (PanelView* panel = ActivePanelView()) {
    PreviousPanelView = panel;
    Log.Debug("Panel Closed: " + panel->ContentType);
  }
  ContentManagerBase::ContentClosed(isSuccess);
}

bool PanelManager::AcceptsView(const ContentBase& view) const { return dynamic_cast<const PanelView*>(&view) != nullptr; }

}  // namespace VertexNavigation
