/*
 * Turns two backend events into opened views. An update request goes straight to the popup
 * manager, while a consent request first stores its flags and then either opens the overlay or
 * waits for the active one to close. Both paths end in OpenConsentOverlay, which reads the stored
 * flags, so they must be written before it runs. If opening fails, the consent attempt is finished
 * at once instead of being left pending.
 */
#include "game/screens/common_ui_controller.h"

#include <memory>

#include "engine/core/debug.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/overlay_manager.h"
#include "framework/navigation/popup_manager.h"
#include "framework/runtime/vtx_context.h"
#include "game/screens/idfa_authorization_overlay_params.h"
#include "services/analytics/vtx_hq_idfa_controller.h"
#include "services/hq/vtx_hq_controller_base.h"

namespace game {

// The subscriptions double as flags: a held one means that the handler is wired or that a wait is
// under way.
struct CommonUiController::State {
  bool openedAtStart = false;
  bool isInitial = false;
  engine::Subscription updateRequiredSubscription;
  engine::Subscription consentSubscription;
  engine::Subscription overlayClosedSubscription;
};

CommonUiController::State& CommonUiController::Current() { return vtx::Context::Current().Get<State>(); }

bool CommonUiController::OpenedAtStart() { return Current().openedAtStart; }
bool CommonUiController::IsInitial() { return Current().isInitial; }
bool CommonUiController::IsWaitingForOverlay() { return static_cast<bool>(Current().overlayClosedSubscription); }

void CommonUiController::Initialize() {
  State& state = Current();
  // The checks make a repeated call harmless: without them, each event would be handled twice.
  if (!state.updateRequiredSubscription)
    state.updateRequiredSubscription = vtx::VtxHqControllerBase::UpdateRequired.Subscribe([] { OnUpdateRequired(); });
  if (!state.consentSubscription)
    state.consentSubscription = vtx::VtxHqIDFAController::IDFACustomUiAuthorizationInitiated.Subscribe(
        [](bool openedAtStart, bool isInitial) { OnIDFACustomUiAuthorizationInitiated(openedAtStart, isInitial); });
}

void CommonUiController::OnUpdateRequired() {
  if (auto* popups = VertexNavigation::Nav::Popup())
    popups->Register(UpdateRequiredPopupType, VertexNavigation::NavigationType::Stack);
}

void CommonUiController::OnIDFACustomUiAuthorizationInitiated(bool openedAtStart, bool isInitial) {
  State& state = Current();
  // Stored before the check below, because a waiting request opens later from these values. If
  // (true, true) and then (false, false) arrive while another overlay is up, one wait is made and
  // the overlay opens with (false, false).
  state.openedAtStart = openedAtStart;
  state.isInitial = isInitial;
  auto* overlays = VertexNavigation::Nav::Overlay();
  if (overlays && overlays->ActiveView()) {
    // One wait is enough however many requests come meanwhile: the last
    // request's flags are the ones shown.
    if (!state.overlayClosedSubscription)
      state.overlayClosedSubscription = overlays->Closed.Subscribe([](const std::string& type) { OverlayOnClosed(type); });
    return;
  }
  OpenConsentOverlay();
}

void CommonUiController::OverlayOnClosed(const std::string&) {
  // Dropped before opening, so the consent overlay's own closing does not come back here and open
  // it again. It also lets a later request start a new wait.
  Current().overlayClosedSubscription = {};
  OpenConsentOverlay();
}

void CommonUiController::OpenConsentOverlay() {
  auto* overlays = VertexNavigation::Nav::Overlay();
  // Stays null when there is no overlay manager as well as when Open fails, so both cases reach
  // the fallback below.
  VertexNavigation::ContentBase* opened = nullptr;
  if (overlays)
    opened = overlays->Open(std::make_shared<IDFAAuthorizationOverlayParams>(
        Current().openedAtStart, Current().isInitial, IDFAAuthorizationOverlayType, false, true, true));
  if (!opened) {
    // Without the overlay nobody would ever decide: the attempt ends here
    // and whoever waits for it goes on.
    engine::Debug::LogError("CommonUiController: the consent overlay could not be opened");
    vtx::VtxHqIDFAController::ExecuteCallback();
  }
}

}  // namespace game
