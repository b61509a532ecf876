/*
 * Moves one background between the popup and overlay layers as the two managers report views
 * opening and closing. Awake subscribes to both managers and records the starting alpha and
 * parents; the event handlers then choose the layer, the alpha and the objects to lift. An overlay
 * takes precedence over a popup both for the background's place and for the lifting. The
 * background's transform is also the parent that lifted objects are given, so moving it carries
 * them along.
 */
#include "framework/navigation/blacken_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/raw_image.h"
#include "framework/navigation/nav.h"

namespace VertexNavigation {
namespace {
// An empty string counts as blank. The lambda takes unsigned char because std::isspace is
// undefined for negative values other than EOF.
bool IsBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}
bool Lists(const std::vector<std::string>& list, const std::string& contentType) {
  return std::find(list.begin(), list.end(), contentType) != list.end();
}
}  // namespace

void BlackenManager::NonBlockedObjectInfo::Reflect(engine::TypeInfo<NonBlockedObjectInfo>& t) {
  t.Field("Object", &NonBlockedObjectInfo::Object);
  t.Field("OriginalParent", &NonBlockedObjectInfo::OriginalParent);
  t.Field("ContentTypes", &NonBlockedObjectInfo::ContentTypes);
}

void BlackenManager::Reflect(engine::TypeInfo<BlackenManager>& t) {
  t.Field("_popupRoot", &BlackenManager::_popupRoot);
  t.Field("_overlayRoot", &BlackenManager::_overlayRoot);
  t.Field("_backgroundObject", &BlackenManager::_backgroundObject);
  t.Field("_backgroundObjectImage", &BlackenManager::_backgroundObjectImage);
  t.Field("_nonBlockedObjects", &BlackenManager::_nonBlockedObjects);
}

void BlackenManager::Awake() {
  // Parents must be recorded before the first lift, or the background itself would be stored as
  // the place to return to.
  for (auto& info : _nonBlockedObjects)
    if (engine::Transform* object = info.Object.Get()) info.OriginalParent = object->Parent();
  if (engine::RawImage* image = _backgroundObjectImage.Get()) _initialAlphaValue = image->GetColor().a;
  if (PopupManager* popups = Nav::Popup()) {
    popups->Opening.Add(this, &BlackenManager::OnPopupOpening);
    popups->Closed.Add(this, &BlackenManager::OnPopupClosed);
    popups->AllPopupsClosed.Add(this, &BlackenManager::OnAllPopupsClosed);
    _popups = popups;
  }
  if (OverlayManager* overlays = Nav::Overlay()) {
    overlays->Opening.Add(this, &BlackenManager::OnOverlayOpening);
    overlays->Closed.Add(this, &BlackenManager::OnOverlayClosed);
    _overlays = overlays;
  }
}

void BlackenManager::OnDestroy() {
  if (PopupManager* popups = _popups.Get()) {
    popups->Opening.Remove(this, &BlackenManager::OnPopupOpening);
    popups->Closed.Remove(this, &BlackenManager::OnPopupClosed);
    popups->AllPopupsClosed.Remove(this, &BlackenManager::OnAllPopupsClosed);
  }
  if (OverlayManager* overlays = _overlays.Get()) {
    overlays->Opening.Remove(this, &BlackenManager::OnOverlayOpening);
    overlays->Closed.Remove(this, &BlackenManager::OnOverlayClosed);
  }
  _popups.Reset();
  _overlays.Reset();
}

bool BlackenManager::PopupActive() const { return _popups && _popups->ActiveView() != nullptr; }
bool BlackenManager::OverlayActive() const { return _overlays && _overlays->ActiveView() != nullptr; }

void BlackenManager::OnOverlayOpening(const std::string& contentType) {
  SetBackgroundActive(true);
  HandleElementElevation({"", contentType});
  PutBackgroundUnder(_overlayRoot.Get());
}

void BlackenManager::OnPopupOpening(const std::string& contentType) {
  // The alpha stays at 0 until OnPopupClosed restores the starting value.
  if (_popups && Lists(_popups->PopupsWithTransparentBackground(), contentType)) SetBackgroundAlpha(0);
  HandleElementElevation({contentType, ""});
  // With an overlay up, the background stays below it, and OnOverlayClosed brings it down to the
  // popup layer later.
  if (!OverlayActive()) PutBackgroundUnder(_popupRoot.Get());
}

void BlackenManager::OnOverlayClosed(const std::string&) {
  // Blank names mean the managers' current views. The closed overlay is no longer one, because
  // ContentClosed clears the active view before it raises Closed.
  HandleElementElevation({"", ""});
  if (!PopupActive())
    SetBackgroundActive(false);
  else
    PutBackgroundUnder(_popupRoot.Get());
}

void BlackenManager::OnPopupClosed(const std::string&) {
  SetBackgroundAlpha(_initialAlphaValue);
  HandleElementElevation({"", ""});
}

void BlackenManager::OnAllPopupsClosed() {
  // If an overlay is still up, OnOverlayClosed switches the background off instead.
  if (!OverlayActive()) SetBackgroundActive(false);
}

void BlackenManager::HandleElementElevation(const ViewState& state) {
  auto current = [](const std::string& given, ContentManagerBase* manager) -> std::string {
    // An opening view must be passed by name: Opening is raised before the manager makes it the
    // active view, so ActiveView would still give the previous one or null.
    if (!IsBlank(given)) return given;
    ContentBase* active = manager ? manager->ActiveView() : nullptr;
    return active ? active->ContentType : std::string();
  };
  const std::string overlay = current(state.Overlay, _overlays.Get());
  const std::string popup = current(state.Popup, _popups.Get());
  engine::Transform* background = _backgroundObject.Get();
  for (auto& info : _nonBlockedObjects) {
    engine::Transform* object = info.Object.Get();
    if (object == nullptr) continue;
    // The popup counts only when no overlay is shown. An object listing only "Shop" is lifted for
    // that popup, but not while "LoadingOverlay" is up as well.
    if ((IsBlank(overlay) && Lists(info.ContentTypes, popup)) || Lists(info.ContentTypes, overlay)) {
      if (background != nullptr) object->SetParent(background, false);
      return;
    }
    if (engine::Transform* parent = info.OriginalParent.Get()) {
      object->SetParent(parent, false);
      // The former sibling position is not recorded, so the object returns as the first child.
      object->SetAsFirstSibling();
    }
  }
}

void BlackenManager::PutBackgroundUnder(engine::Transform* root) {
  engine::Transform* background = _backgroundObject.Get();
  if (background == nullptr || root == nullptr) return;
  // OnPopupOpening relies on this to switch the background on.
  SetBackgroundActive(true);
  background->SetParent(root, true);
  background->SetAsFirstSibling();
}

void BlackenManager::SetBackgroundActive(bool active) {
  engine::Transform* background = _backgroundObject.Get();
  if (background != nullptr && background->GetGameObject()->ActiveSelf() != active)
    background->GetGameObject()->SetActive(active);
}

void BlackenManager::SetBackgroundAlpha(float alpha) {
  engine::RawImage* image = _backgroundObjectImage.Get();
  if (image == nullptr) return;
  // Only the alpha changes; the image keeps its colour.
  engine::Color c = image->GetColor();
  c.a = alpha;
  image->SetColor(c);
}

}  // namespace VertexNavigation
