/*
 * Guards and forwards: the manager finds the view for a content type, and the view does the
 * showing, hiding and animating. Opening goes through Initialize to OverlayView::OpenOverlay,
 * closing through the active view's Close. A click on the close button goes to the view first,
 * which calls back into Close if its button is active.
 */
#include "framework/navigation/overlay_manager.h"

#include "engine/assets/type_info.h"

namespace VertexNavigation {

void OverlayManager::Reflect(engine::TypeInfo<OverlayManager>& t) {
  t.Base<ContentManagerBase>();
  t.Method("Close", &OverlayManager::Close);
  t.Method("CloseButtonClicked", &OverlayManager::CloseButtonClicked);
}

OverlayView* OverlayManager::ActiveOverlayView() const { return dynamic_cast<OverlayView*>(ActiveView()); }

ContentBase* OverlayManager::Open(const std::string& contentType) {
  if (ContentBase* active = ActiveView()) {
    Log.Error("Can NOT open " + contentType + " overlay because " + active->ContentType + " is ALREADY active!");
    return nullptr;
  }
  // The close button is not ignored, and both the background and the animation are on.
  return Open(std::make_shared<Models::OverlayParams>(contentType, false, true, true));
}

ContentBase* OverlayManager::Open(std::shared_ptr<Models::OverlayParams> overlayParams) {
  if (overlayParams) Log.Debug("Opening Overlay: " + overlayParams->ContentType);
  ContentBase* view = Initialize(overlayParams);
  if (view == nullptr) return nullptr;
  // The cast is unchecked and relies on AcceptsView letting nothing but overlay views through
  // Initialize.
  static_cast<OverlayView*>(view)->OpenOverlay(std::move(overlayParams));
  return view;
}

OverlayView* OverlayManager::GetOverlayView(const std::string& contentType) {
  const ContentDefinitionDictionary& table = Definitions();
  if (!table.ContainsKey(contentType)) throw vtx::KeyNotFoundException(contentType);
  // A defined entry that holds no OverlayView gives null instead of throwing.
  return dynamic_cast<OverlayView*>(table[contentType].Get());
}

void OverlayManager::CloseButtonClicked() {
  OverlayView* overlay = ActiveOverlayView();
  if (overlay == nullptr) {
    Log.Error("ActivePopupView is NULL!");
    return;
  }
  overlay->CloseButtonClicked();
}

void OverlayManager::Close() {
  ContentManagerBase::Close();
  if (OverlayView* overlay = ActiveOverlayView()) {
    Log.Debug("Closing Overlay: " + overlay->ContentType);
    overlay->Close();
  }
}

void OverlayManager::ContentClosed(bool isSuccess) {
  // Taken before the base call, while the closing overlay is still the active view.
  if (OverlayView* overlay = ActiveOverlayView()) {
    PreviousOverlayView = overlay;
    Log.Debug("Overlay Closed: " + overlay->ContentType);
  }
  ContentManagerBase::ContentClosed(isSuccess);
}

bool OverlayManager::AcceptsView(const ContentBase& view) const {
  return dynamic_cast<const OverlayView*>(&view) != nullptr;
}

}  // namespace VertexNavigation
