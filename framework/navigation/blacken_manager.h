#pragma once
// BlackenManager: darkens everything below the active popup or overlay with
// one shared background. The background sits under the overlay layer while
// an overlay is shown, otherwise under the popup layer; it turns on when a
// popup or an overlay starts opening and off only when the popup manager
// reports that nothing waits while no overlay is shown, or when an overlay
// closes while no popup is shown. Chosen scene objects are lifted above it
// while chosen popups or overlays are shown.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {
class RawImage;
class Transform;
template <class T>
class TypeInfo;
}  // namespace engine

namespace VertexNavigation {

class OverlayManager;
class PopupManager;

class BlackenManager : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<BlackenManager>& t);

  struct NonBlockedObjectInfo {
    static void Reflect(engine::TypeInfo<NonBlockedObjectInfo>& t);
    engine::Ptr<engine::Transform> Object;
    // Recorded when the dimming wakes.
    engine::Ptr<engine::Transform> OriginalParent;
    // Popups or overlays during which the object is lifted.
    std::vector<std::string> ContentTypes;
  };

  // The content types being activated; blank: the manager's current one.
  struct ViewState {
    std::string Popup;
    std::string Overlay;
  };

  void Awake() override;
  void OnDestroy() override;

 private:
  void OnOverlayOpening(const std::string& contentType);
  void OnPopupOpening(const std::string& contentType);
  void OnOverlayClosed(const std::string& contentType);
  void OnPopupClosed(const std::string& contentType);
  void OnAllPopupsClosed();
  void HandleElementElevation(const ViewState& state);
  void PutBackgroundUnder(engine::Transform* root);
  void SetBackgroundActive(bool active);
  void SetBackgroundAlpha(float alpha);
  bool PopupActive() const;
  bool OverlayActive() const;

  engine::Ptr<engine::Transform> _popupRoot;
  engine::Ptr<engine::Transform> _overlayRoot;
  engine::Ptr<engine::Transform> _backgroundObject;
  engine::Ptr<engine::RawImage> _backgroundObjectImage;
  std::vector<NonBlockedObjectInfo> _nonBlockedObjects;
  float _initialAlphaValue = 1;

  // The managers listened to, so that the same ones are left.
  engine::Ptr<PopupManager> _popups;
  engine::Ptr<OverlayManager> _overlays;
};

}  // namespace VertexNavigation
