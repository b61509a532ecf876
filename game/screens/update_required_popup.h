#pragma once
// UpdateRequiredPopup: HQ says this client is older than the game still
// accepts. Its OK button opens the store page; the popup stays open, since
// nothing else is worth doing with an outdated client.
#include "framework/navigation/popup_view.h"

namespace game {

class UpdateRequiredPopup : public VertexNavigation::PopupView {
 public:
  static void Reflect(engine::TypeInfo<UpdateRequiredPopup>& t);

  void OnOkButtonClicked();
};

}  // namespace game
