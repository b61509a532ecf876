#pragma once
// AsyncPopupView: a popup that prepares its content first, behind a loading
// overlay, and gives up when that takes longer than its time limit. It goes:
// requested -> overlay shown, content preparing -> (time limit: closed
// without ever showing) or (content ready -> overlay closed -> popup
// activated and animated in -> opened).
#include <any>
#include <memory>
#include <string>

#include "engine/routine/routine.h"
#include "framework/navigation/async_popup_params.h"
#include "framework/navigation/popup_view.h"
#include "framework/runtime/date_time_extensions.h"

namespace VertexNavigation {

class AsyncPopupView : public PopupView {
 public:
  bool OpenPopup(std::shared_ptr<Models::PopupParams> params) override;
  void ClosePopup() override;
  // Also ends the preparation, so that nothing shows after the close.
  void ClosePopupNow() override;
  void OnOpened() override;
  void CloseButtonClicked() override;

  // The parameters of the current opening (a plain request is wrapped).
  std::shared_ptr<Models::AsyncPopupParams> PopupParams;

 protected:
  AsyncPopupView() = default;

  // False closes the popup before anything is shown. `params` is null when
  // the request was a plain one.
  virtual bool CheckRequiredConditions(const Models::AsyncPopupParams* params);
  // Prepares the content; the popup shows once it ends. Waits one frame.
  virtual engine::Routine InitializeContent();

  void OnDestroy() override;

 private:
  engine::Routine WaitTimer();
  void OnContentInitialized(bool isStopped);
  void OnOverlayClosed(const std::string& contentType);
  void Show();
  void StopRoutines();
  void AbandonPreparation();
  void ListenForOverlayClose(bool on);

  std::string _contentInitializationCoroutine;  // routine keys
  std::string _waitTimerCoroutine;
  bool _contentInitialized = false;
  bool _popupOpened = false;
  vtx::DateTime _toBeClosedAt;
  bool _listeningToOverlay = false;
  vtx::VtxLog _log{"AsyncPopupView", vtx::DebugLevels::Info};
};

}  // namespace VertexNavigation
