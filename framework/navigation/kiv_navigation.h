#pragma once
// KivNavigation: marks the navigation root of a scene and names its three
// managers. The static accessors of Nav find the managers themselves.
#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {
template <class T>
class TypeInfo;
}

namespace VertexNavigation {

class PanelManager;
class PopupManager;
class OverlayManager;

class KivNavigation : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<KivNavigation>& t);

  engine::Ptr<VertexNavigation::PanelManager> PanelManager;
  engine::Ptr<VertexNavigation::PopupManager> PopupManager;
  engine::Ptr<VertexNavigation::OverlayManager> OverlayManager;
};

}  // namespace VertexNavigation
