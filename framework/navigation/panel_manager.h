#pragma once
// PanelManager: shows exactly one full-screen panel at a time and switches
// between panels. Panels change only through Open (from empty), ChangePanel
// and Close.
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "framework/navigation/content_manager_base.h"
#include "framework/navigation/panel_params.h"
#include "framework/navigation/panel_view.h"

namespace VertexNavigation {

class PanelManager : public ContentManagerBase {
 public:
  static void Reflect(engine::TypeInfo<PanelManager>& t);

  PanelManager();

  // The panel that closed last; null until one has.
  engine::Ptr<PanelView> PreviousPanelView;

  // Null when no panel is active.
  PanelView* ActivePanelView() const;

  // Opens a panel when none is active; null (with an error) otherwise.
  ContentBase* Open(const std::string& contentType);
  virtual ContentBase* Open(std::shared_ptr<Models::PanelParams> panelParams);
  // Closes the active panel, if any, and opens the given one a fixed-update
  // interval after it has closed; the panel already shown is not reopened.
  void ChangePanel(const std::string& contentType);
  void ChangePanel(std::shared_ptr<Models::PanelParams> panelParams);
  // The defined view, without opening it; throws std::invalid_argument for a
  // content type that is not defined.
  PanelView* GetPanelView(const std::string& contentType);
  void Close() override;

 protected:
  void ContentClosed(bool isSuccess) override;
  bool AcceptsView(const ContentBase& view) const override;
  const char* ViewKind() const override { return "PanelView"; }
};

}  // namespace VertexNavigation
