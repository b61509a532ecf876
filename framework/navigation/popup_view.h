#pragma once
// PopupView: a dialog. It scales in when it opens and out when it closes; its
// close button shows only while it is fully open.
#include <any>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "framework/navigation/content_base.h"
#include "framework/navigation/popup_params.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace VertexNavigation {

class PopupView : public ContentBase {
 public:
  static void Reflect(engine::TypeInfo<PopupView>& t);

  // Configured; may be absent.
  engine::Ptr<engine::Button> CloseButton;

  using ContentBase::Open;

  virtual bool OpenPopup(std::shared_ptr<Models::PopupParams> params);
  // Opens again with the parameters of the last opening.
  virtual bool RestorePopup(std::any info);
  // Animated close.
  virtual void ClosePopup();
  // Immediate close: the view keeps whatever scale it has.
  virtual void ClosePopupNow();
  void Close() override;
  virtual void CloseButtonClicked();
  void CleanCloseCallback() { CloseCallback = nullptr; }

 protected:
  PopupView() = default;

  virtual void Restore(std::any info);
  virtual void Open(std::shared_ptr<Models::PopupParams> params);
  virtual void OpeningAnimation();
  virtual void ClosingAnimation();
  void SetCloseButtonVisibility(bool visible);

  // Shown and hidden together with the close button; configured.
  std::vector<engine::Ptr<engine::GameObject>> _closeButtonElements;
};

}  // namespace VertexNavigation
