#pragma once
// PanelManager: shows one full-screen panel at a time. The panel views and
// their transitions come with the navigation layer; until then the manager
// keeps the active panel's content type and parameters, which is what the game
// flow relies on.
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "framework/navigation/content_params.h"
#include "framework/runtime/vtx_log.h"

namespace vtx {

class PanelManager : public engine::Behaviour {
 public:
  engine::Event<const std::string&> ActiveViewChanged;
  engine::Event<const std::string&> Closed;

  // Opens a panel when none is active; false (and an error) otherwise.
  bool Open(const std::string& contentType);
  bool Open(std::shared_ptr<PanelParams> panelParams);
  void ChangePanel(const std::string& contentType);
  void ChangePanel(std::shared_ptr<PanelParams> panelParams);
  void Close();

  bool HasActivePanel() const { return static_cast<bool>(_active); }
  std::string ActiveContentType() const { return _active ? _active->ContentType : std::string(); }
  const std::shared_ptr<PanelParams>& ActiveParams() const { return _active; }
  const std::string& PreviousContentType() const { return _previous; }

 private:
  std::shared_ptr<PanelParams> _active;
  std::string _previous;
  VtxLog _log{"PanelManager", DebugLevels::Info};
};

}  // namespace vtx
