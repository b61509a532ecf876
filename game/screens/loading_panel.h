#pragma once
// LoadingPanel: the panel shown while the game starts.
#include "framework/navigation/panel_view.h"

namespace engine {
template <class T>
class TypeInfo;
}

namespace game {

class LoadingPanel : public VertexNavigation::PanelView {
 public:
  static void Reflect(engine::TypeInfo<LoadingPanel>& type);

 protected:
  void Open(std::shared_ptr<VertexNavigation::Models::PanelParams> params) override;
};

}  // namespace game
