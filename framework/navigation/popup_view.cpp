/*
 * Takes a popup through opening and closing. Opening activates the content, hides the close button
 * and scales the view up, and the button returns when the tween completes. Closing hides the
 * button first, then deactivates the object and calls OnClosed, after a shrinking tween or at
 * once. A click on the button is passed to the popup manager rather than closing this view
 * directly.
 */
#include "framework/navigation/popup_view.h"

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/button.h"
#include "framework/navigation/close_button.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/popup_manager.h"

namespace VertexNavigation {

void PopupView::Reflect(engine::TypeInfo<PopupView>& t) {
  t.Base<ContentBase>();
  t.Field("CloseButton", &PopupView::CloseButton);
  t.Field("_closeButtonElements", &PopupView::_closeButtonElements);
  t.Method("CloseButtonClicked", &PopupView::CloseButtonClicked);
}

bool PopupView::OpenPopup(std::shared_ptr<Models::PopupParams> params) {
  Open(std::move(params));
  SetCloseButtonVisibility(false);
  OpeningAnimation();
  return true;
}

bool PopupView::RestorePopup(std::any info) {
  Restore(std::move(info));
  SetCloseButtonVisibility(false);
  OpeningAnimation();
  return true;
}

void PopupView::Restore(std::any) { InternalActivateContent(); }

void PopupView::Open(std::shared_ptr<Models::PopupParams> params) {
  Initialize(std::move(params));
  InternalActivateContent();
}

void PopupView::OpeningAnimation() {
  engine::Transform* t = GetTransform();
  // A close that was still scaling the view out gives way to the opening.
  engine::KillTweens(t);
  // Grows from whatever scale the view has now, so a reopening in the middle of a close starts
  // from there.
  engine::TweenScale(t, engine::Vector3::One(), 0.3f).WithEase(engine::Ease::OutBack).WhenCompleted([this] {
    OnOpened();
    SetCloseButtonVisibility(true);
  });
}

void PopupView::ClosingAnimation() {
  engine::Transform* t = GetTransform();
  engine::KillTweens(t);
  // Shrinks to a scale of 0.3, not to zero; deactivating the object is what hides it.
  engine::TweenScale(t, 0.3f, 0.2f).WithEase(engine::Ease::InBack).WhenCompleted([this] {
    GetGameObject()->SetActive(false);
    OnClosed();
  });
}

void PopupView::Close() {
  SetCloseButtonVisibility(false);
  ClosingAnimation();
}

void PopupView::ClosePopup() { Close(); }

void PopupView::ClosePopupNow() {
  SetCloseButtonVisibility(false);
  engine::KillTweens(GetTransform());
  GetGameObject()->SetActive(false);
  OnClosed();
}

void PopupView::CloseButtonClicked() {
  engine::Button* button = CloseButton.Get();
  // Ignores the click when no button is configured or its object is inactive.
  if (button == nullptr || !button->GetGameObject()->ActiveSelf()) return;
  if (PopupManager* manager = Nav::Popup()) manager->Close();
}

void PopupView::SetCloseButtonVisibility(bool visible) {
  detail::SetCloseButtonVisibility<PopupView>(this, CloseButton.Get(), _closeButtonElements, visible);
}

}  // namespace VertexNavigation
