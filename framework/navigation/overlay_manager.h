#pragma once
// OverlayManager: shows at most one overlay at a time, above panels and
// popups.
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "framework/navigation/content_manager_base.h"
#include "framework/navigation/overlay_params.h"
#include "framework/navigation/overlay_view.h"

namespace VertexNavigation {

class OverlayManager : public ContentManagerBase {
 public:
  static void Reflect(engine::TypeInfo<OverlayManager>& t);

  // The overlay that closed last; null until one has.
  engine::Ptr<OverlayView> PreviousOverlayView;

  // Null when none is active.
  OverlayView* ActiveOverlayView() const;

  // Opens with the default parameters; refused while an overlay is active.
  ContentBase* Open(const std::string& contentType);
  // Opens without looking at an overlay already shown: callers that may
  // meet one wait for Closed first.
  virtual ContentBase* Open(std::shared_ptr<Models::OverlayParams> overlayParams);
  // Throws KeyNotFoundException for a content type that is not defined.
  OverlayView* GetOverlayView(const std::string& contentType);
  void CloseButtonClicked();
  void Close() override;

 protected:
  void ContentClosed(bool isSuccess) override;
  bool AcceptsView(const ContentBase& view) const override;
  const char* ViewKind() const override { return "OverlayView"; }
};

}  // namespace VertexNavigation
