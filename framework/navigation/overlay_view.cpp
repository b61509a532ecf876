/*
 * Shows and hides one overlay, either at once or by scaling it. OpenOverlay stores the parameters,
 * activates the content and reports OnOpened when the overlay has its full size; Close runs the
 * other way and reports OnClosed once the object is inactive. Both first kill running tweens, so
 * an opening and a closing do not drive the scale together.
 */
#include "framework/navigation/overlay_view.h"

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/button.h"
#include "framework/navigation/close_button.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/overlay_manager.h"

namespace VertexNavigation {

void OverlayView::Reflect(engine::TypeInfo<OverlayView>& t) {
  t.Base<ContentBase>();
  t.Field("CloseButton", &OverlayView::CloseButton);
  t.Field("_closeButtonElements", &OverlayView::_closeButtonElements);
  t.Method("CloseButtonClicked", &OverlayView::CloseButtonClicked);
}

void OverlayView::OpenOverlay(std::shared_ptr<Models::OverlayParams> params) {
  // Stored by copy before the next line moves params away; Animated() reads the stored pointer,
  // also when closing.
  OverlayParams = params;
  Open(std::move(params));
  SetCloseButtonVisibility(false);
  engine::Transform* t = GetTransform();
  engine::KillTweens(t);
  // An animated closing leaves the scale at 0.3. Without this reset, a later opening without
  // animation would show the overlay small.
  t->SetLocalScale(engine::Vector3::One());
  if (!Animated()) {
    OnOpened();
    SetCloseButtonVisibility(true);
    return;
  }
  t->SetLocalScale(engine::Vector3(0.3f, 0.3f, 0.3f));
  // OutBack overshoots full size before settling, so OnOpened and the close button wait for the
  // end.
  engine::TweenScale(t, engine::Vector3::One(), 0.3f).WithEase(engine::Ease::OutBack).WhenCompleted([this] {
    OnOpened();
    SetCloseButtonVisibility(true);
  });
}

void OverlayView::Open(std::shared_ptr<Models::OverlayParams> params) {
  Initialize(std::move(params));
  InternalActivateContent();
}

void OverlayView::Close() {
  SetCloseButtonVisibility(false);
  engine::Transform* t = GetTransform();
  engine::KillTweens(t);
  if (!Animated()) {
    GetGameObject()->SetActive(false);
    OnClosed();
    return;
  }
  engine::TweenScale(t, 0.3f, 0.2f).WithEase(engine::Ease::InBack).WhenCompleted([this] {
    // Deactivated before OnClosed, so whoever reacts to the closing finds the overlay already
    // hidden.
    GetGameObject()->SetActive(false);
    OnClosed();
  });
}

void OverlayView::CloseButtonClicked() {
  engine::Button* button = CloseButton.Get();
  // Ignores clicks while the overlay opens or closes, when the button is hidden, and on overlays
  // without a button.
  if (button == nullptr || !button->GetGameObject()->ActiveSelf()) return;
  if (OverlayManager* manager = Nav::Overlay()) manager->Close();
}

void OverlayView::SetCloseButtonVisibility(bool visible) {
  detail::SetCloseButtonVisibility<OverlayView>(this, CloseButton.Get(), _closeButtonElements, visible);
}

}  // namespace VertexNavigation
