/*
 * Resolves a click to a web address by testing its position against the link areas, then hands any
 * address found to the device bridge. An empty string means no link throughout.
 */
#include "game/screens/consent_overlay.h"

#include "engine/assets/type_info.h"
#include "engine/platform/device_bridge.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace game {

void ConsentLink::Reflect(engine::TypeInfo<ConsentLink>& t) {
  t.Field("Area", &ConsentLink::Area);
  t.Field("Url", &ConsentLink::Url);
}

void ConsentOverlay::Reflect(engine::TypeInfo<ConsentOverlay>& t) {
  t.Base<VertexNavigation::OverlayView>();
  t.Field("_linkText", &ConsentOverlay::_linkText);
  t.Field("_links", &ConsentOverlay::_links);
  t.Method("OnOkButtonClicked", &ConsentOverlay::OnOkButtonClicked);
}

std::string ConsentOverlay::LinkAt(engine::Vector2 screenPosition) const {
  engine::Text* text = _linkText.Get();
  // Links count only while the text that shows them is visible and enabled.
  if (!text || !text->IsActiveAndEnabled()) return {};
  // The first match wins, so list order decides where areas overlap; entries without an area are
  // passed over.
  for (const auto& link : _links) {
    engine::RectTransform* area = link.Area.Get();
    if (area && area->WorldRect().Contains(screenPosition)) return link.Url;
  }
  return {};
}

void ConsentOverlay::OnPointerClick(engine::PointerEventData& e) {
  std::string url = LinkAt(e.Position());
  if (url.empty()) return;
  _log.Info("Opening link: " + url);
  engine::DeviceBridge::OpenURL(url);
}

}  // namespace game
