#pragma once
// OverlayView: a full-screen message above panels and popups. It scales in
// and out when its parameters ask for animation, else it shows and hides at
// once; its close button shows only while it is fully open.
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "framework/navigation/content_base.h"
#include "framework/navigation/overlay_params.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace VertexNavigation {

class OverlayManager;

class OverlayView : public ContentBase {
 public:
  static void Reflect(engine::TypeInfo<OverlayView>& t);

  // Configured; may be absent.
  engine::Ptr<engine::Button> CloseButton;
  // The parameters of the current opening.
  std::shared_ptr<Models::OverlayParams> OverlayParams;

  using ContentBase::Open;

  void OpenOverlay(std::shared_ptr<Models::OverlayParams> params);
  void CloseOverlay() { Close(); }
  virtual void CloseButtonClicked();

 protected:
  friend class OverlayManager;

  virtual void Open(std::shared_ptr<Models::OverlayParams> params);
  void Close() override;
  void SetCloseButtonVisibility(bool visible);

  // Shown and hidden together with the close button; configured.
  std::vector<engine::Ptr<engine::GameObject>> _closeButtonElements;

 private:
  bool Animated() const { return OverlayParams && OverlayParams->AnimationEnabled; }
};

}  // namespace VertexNavigation
