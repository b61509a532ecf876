#include "framework/navigation/panel_manager.h"

namespace vtx {

bool PanelManager::Open(const std::string& contentType) { return Open(std::make_shared<PanelParams>(contentType)); }

bool PanelManager::Open(std::shared_ptr<PanelParams> panelParams) {
  if (!panelParams) return false;
  if (_active) {
    _log.Error(_active->ContentType + " is ALREADY opened. Close it or use ChangePanel");
    return false;
  }
  _log.Debug("Opening Panel: " + panelParams->ContentType);
  _active = std::move(panelParams);
  ActiveViewChanged.Raise(_active->ContentType);
  if (_active->OpenCallback) _active->OpenCallback();
  return true;
}

void PanelManager::ChangePanel(const std::string& contentType) { ChangePanel(std::make_shared<PanelParams>(contentType)); }

void PanelManager::ChangePanel(std::shared_ptr<PanelParams> panelParams) {
  if (!panelParams) return;
  if (_active && _active->ContentType == panelParams->ContentType) return;
  _log.Debug("Changing Panel To: " + panelParams->ContentType);
  Close();
  Open(std::move(panelParams));
}

void PanelManager::Close() {
  if (!_active) return;
  _log.Debug("Closing Panel: " + _active->ContentType);
  auto closing = std::move(_active);
  _active.reset();
  _previous = closing->ContentType;
  Closed.Raise(closing->ContentType);
  if (closing->CloseCallback) closing->CloseCallback(false);
}

}  // namespace vtx
