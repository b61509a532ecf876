#pragma once
// ConsentOverlay: the notice of the privacy policy and the terms, with their
// links in its text. A tap on a link opens it with the system's URL handler
// (through the device bridge). Each link is a region of the text's
// rectangle, laid over the words it stands for, with the address it opens.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/event_interfaces.h"
#include "framework/navigation/overlay_view.h"
#include "framework/runtime/vtx_log.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace game {

struct ConsentLink {
  static void Reflect(engine::TypeInfo<ConsentLink>& t);

  engine::Ptr<engine::RectTransform> Area;
  std::string Url;
};

class ConsentOverlay : public VertexNavigation::OverlayView, public engine::IPointerClickHandler {
 public:
  static void Reflect(engine::TypeInfo<ConsentOverlay>& t);

  void OnOkButtonClicked() {}
  void OnPointerClick(engine::PointerEventData& e) override;
  // The address of the link under a screen position, or "" when none is.
  std::string LinkAt(engine::Vector2 screenPosition) const;

 private:
  engine::Ptr<engine::Text> _linkText;
  std::vector<ConsentLink> _links;
  vtx::VtxLog _log{"ConsentOverlay", vtx::DebugLevels::Info};
};

}  // namespace game
