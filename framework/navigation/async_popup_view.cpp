/*
 * Races two coroutines: one prepares the content, the other polls a deadline, and the first to
 * finish settles the opening. OpenPopup starts both after putting up the loading overlay. When the
 * content is ready, the timer is stopped and the popup appears either at once or after the overlay
 * reports that it closed. _contentInitialized links the callbacks: it lets a closing overlay show
 * the popup, and tells ClosePopup whether preparation must still be abandoned.
 */
#include "framework/navigation/async_popup_view.h"

#include <chrono>

#include "engine/core/game_object.h"
#include "framework/navigation/nav.h"
#include "framework/runtime/coroutine_controller.h"

namespace VertexNavigation {

bool AsyncPopupView::OpenPopup(std::shared_ptr<Models::PopupParams> params) {
  _contentInitialized = false;
  _popupOpened = false;
  auto async = std::dynamic_pointer_cast<Models::AsyncPopupParams>(params);
  const bool given = async != nullptr;
  if (!async) async = params ? std::make_shared<Models::AsyncPopupParams>(*params, -1) : nullptr;
  if (!async) return false;
  PopupParams = async;
  Initialize(async);
  if (!CheckRequiredConditions(given ? async.get() : nullptr)) {
    Close();
    return false;
  }
  if (async->ShowLoadingOverlay) {
    if (OverlayManager* overlays = Nav::Overlay())
      overlays->Open(std::make_shared<Models::OverlayParams>(async->LoadingOverlayContentType, false, false, false));
  }
  // With 30 the deadline is 30 seconds from now; with -1 it is the largest date, which the timer's
  // comparison never passes.
  _toBeClosedAt = async->WaitTimeInSeconds == -1
                      ? vtx::DateTime::max()
                      : vtx::DateTime(vtx::DateTimeExtensions::UtcNow() + std::chrono::seconds(async->WaitTimeInSeconds));
  // The instance id keeps the keys of two views apart: id 42 gives
  // "AsyncPopupView.InitializeContent#42". The same view gets the same keys again, so StopRoutines
  // ends what an earlier opening left running.
  const std::string id = "#" + std::to_string(InstanceId());
  _waitTimerCoroutine = std::string(WaitTimer().DefaultKey()) + id;
  _contentInitializationCoroutine = "AsyncPopupView.InitializeContent" + id;
  StopRoutines();
  vtx::CoroutineController::StartCoroutine(WaitTimer(), _waitTimerCoroutine, false);
  // The view may be destroyed before the routine ends, so the callback holds an engine::Ptr and
  // checks it.
  engine::Ptr<AsyncPopupView> self(this);
  vtx::CoroutineController::StartCoroutine(InitializeContent(), _contentInitializationCoroutine, false,
                                           [self](bool isStopped) {
                                             if (AsyncPopupView* view = self.Get()) view->OnContentInitialized(isStopped);
                                           });
  return true;
}

engine::Routine AsyncPopupView::WaitTimer() {
  while (true) {
    co_yield engine::WaitForSecondsRealtime{0.1f};
    if (vtx::DateTimeExtensions::UtcNow() > _toBeClosedAt) {
      _log.Info("Waiting timer has finished. Closing popup!");
      ClosePopup();
      co_return;
    }
  }
}

engine::Routine AsyncPopupView::InitializeContent() { co_yield nullptr; }

bool AsyncPopupView::CheckRequiredConditions(const Models::AsyncPopupParams*) { return true; }

void AsyncPopupView::OnContentInitialized(bool isStopped) {
  if (isStopped) return;
  // A timer left running would close the popup at the deadline although its content is ready.
  if (vtx::CoroutineController::IsCoroutineRunning(_waitTimerCoroutine))
    vtx::CoroutineController::StopCoroutine(_waitTimerCoroutine);
  _contentInitialized = true;
  OverlayManager* overlays = Nav::Overlay();
  // Without an active overlay no Closed event would come, so the popup must show right away.
  if (!PopupParams || !PopupParams->ShowLoadingOverlay || overlays == nullptr || overlays->ActiveView() == nullptr) {
    Show();
    return;
  }
  ListenForOverlayClose(true);
  overlays->Close();
}

void AsyncPopupView::OnOverlayClosed(const std::string& contentType) {
  if (!PopupParams || contentType != PopupParams->LoadingOverlayContentType) return;
  ListenForOverlayClose(false);
  // ClosePopup clears the flag, so an overlay that closes after it no longer brings the popup up.
  if (_contentInitialized) Show();
}

void AsyncPopupView::Show() {
  PopupView::Open(std::static_pointer_cast<Models::PopupParams>(PopupParams));
  SetCloseButtonVisibility(false);
  OpeningAnimation();
}

void AsyncPopupView::OnOpened() {
  PopupView::OnOpened();
  _popupOpened = true;
}

void AsyncPopupView::CloseButtonClicked() {
  // Clicks are ignored until OnOpened has run for this opening.
  if (_popupOpened) PopupView::CloseButtonClicked();
}

void AsyncPopupView::ClosePopup() {
  if (!_contentInitialized) AbandonPreparation();
  PopupView::ClosePopup();
  _contentInitialized = false;
}

void AsyncPopupView::ClosePopupNow() {
  AbandonPreparation();
  ListenForOverlayClose(false);
  _contentInitialized = false;
  PopupView::ClosePopupNow();
}

void AsyncPopupView::AbandonPreparation() {
  StopRoutines();
  // Only the loading overlay this popup opened: another overlay shown
  // meanwhile is not this popup's to close.
  OverlayManager* overlays = Nav::Overlay();
  if (overlays != nullptr && PopupParams && PopupParams->ShowLoadingOverlay &&
      overlays->CompareActiveContentType(PopupParams->LoadingOverlayContentType))
    overlays->Close();
}

void AsyncPopupView::StopRoutines() {
  // Empty or unregistered keys are skipped, so this can run before the first opening and more than
  // once.
  for (const std::string* key : {&_waitTimerCoroutine, &_contentInitializationCoroutine})
    if (!key->empty() && vtx::CoroutineController::Coroutines().count(*key)) vtx::CoroutineController::StopCoroutine(*key);
}

void AsyncPopupView::ListenForOverlayClose(bool on) {
  OverlayManager* overlays = Nav::Overlay();
  if (overlays == nullptr) return;
  // Removing first keeps at most one registration, however often listening is switched on.
  if (_listeningToOverlay) overlays->Closed.Remove(this, &AsyncPopupView::OnOverlayClosed);
  _listeningToOverlay = on;
  if (on) overlays->Closed.Add(this, &AsyncPopupView::OnOverlayClosed);
}

void AsyncPopupView::OnDestroy() {
  ListenForOverlayClose(false);
  StopRoutines();
}

}  // namespace VertexNavigation
