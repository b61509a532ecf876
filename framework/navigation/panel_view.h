#pragma once
// PanelView: a full-screen panel. A panel has no animation of its own: a
// concrete panel calls OnOpened() when it considers itself open, and closes
// at once when the panel manager closes it.
#include <functional>
#include <memory>

#include "framework/navigation/content_base.h"
#include "framework/navigation/panel_params.h"

namespace VertexNavigation {

class PanelManager;

class PanelView : public ContentBase {
 public:
  static void Reflect(engine::TypeInfo<PanelView>& t);

  using ContentBase::Open;

  // Stores the parameters and opens the panel.
  void OpenPanel(std::shared_ptr<Models::PanelParams> params);
  void ClosePanel();
  // A member-wise copy of the stored parameters (null before any opening).
  std::shared_ptr<Models::PanelParams> GetParameters() const;

  vtx::VtxLog Log{"PanelView", vtx::DebugLevels::Info};

 protected:
  friend class PanelManager;

  virtual void Open(std::shared_ptr<Models::PanelParams> params);
  const std::shared_ptr<Models::PanelParams>& Parameters() const { return _panelParams; }

  std::shared_ptr<Models::PanelParams> _panelParams;
  // For subclasses' transitions; the library runs neither.
  std::function<void()> _openingTransition;
  std::function<void()> _closingTransition;
};

}  // namespace VertexNavigation
