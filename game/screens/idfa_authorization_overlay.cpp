/*
 * Asks the player for a tracking decision ahead of the platform's own prompt and reports the
 * choice. Opening counts the showing, listens for the authorization status and binds both buttons;
 * the first press settles the matter. Allow hands over to the platform, whose status change then
 * closes the overlay, while Later closes it at once and runs the controller's callback. Every
 * close started here goes through CloseThroughManager, and `_decided` holds off a second decision
 * until the next opening.
 */
#include "game/screens/idfa_authorization_overlay.h"

#include <limits>

#include "engine/assets/type_info.h"
#include "engine/platform/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/overlay_manager.h"
#include "services/analytics/vtx_analytics_controller.h"
#include "services/analytics/vtx_hq_apps_flyer_controller.h"
#include "services/analytics/vtx_hq_idfa_controller.h"
#include "services/hq/remote_variable.h"
#include "services/hq/vtx_hq.h"

namespace game {

namespace {

const char* const kDefaultHeader =
    "<b><color=#02CE55>Allow now</color></b>, so you will not be distracted by random ads later!";
const char* const kDefaultDescription = "97% of users want to see tailored ads.";

// Spells booleans as words for the reports, where std::to_string would give 1 or 0.
std::string Flag(bool value) { return value ? "True" : "False"; }

}  // namespace

void IDFAAuthorizationOverlay::Reflect(engine::TypeInfo<IDFAAuthorizationOverlay>& t) {
  t.Base<VertexNavigation::OverlayView>();
  t.Field("_headerText", &IDFAAuthorizationOverlay::_headerText);
  t.Field("_descriptionText", &IDFAAuthorizationOverlay::_descriptionText);
  t.Field("_laterButton", &IDFAAuthorizationOverlay::_laterButton);
  t.Field("_allowButton", &IDFAAuthorizationOverlay::_allowButton);
  t.Field("_glowImage", &IDFAAuthorizationOverlay::_glowImage);
  t.Method("AllowClicked", &IDFAAuthorizationOverlay::AllowClicked);
  t.Method("LaterClicked", &IDFAAuthorizationOverlay::LaterClicked);
}

IDFAAuthorizationOverlay::IDFAAuthorizationOverlay() = default;
// The glow loops without end, so it has to be stopped here if the overlay is destroyed while open.
IDFAAuthorizationOverlay::~IDFAAuthorizationOverlay() { _glowTween.Kill(); }

int IDFAAuthorizationOverlay::TotalShowCount() { return engine::PlayerPrefs::GetInt(TotalShowCountKey, 0); }
void IDFAAuthorizationOverlay::SetTotalShowCount(int value) { engine::PlayerPrefs::SetInt(TotalShowCountKey, value); }

void IDFAAuthorizationOverlay::Awake() {
  _headerString = std::make_unique<vtx::RemoteString>("idfaAuthorizationHeader", kDefaultHeader);
  _descriptionString = std::make_unique<vtx::RemoteString>("idfaAuthorizationDesc", kDefaultDescription);
  // Read once, before any glow runs: later on the image may hold a half-faded colour, and the next
  // glow would start from that.
  if (engine::Image* glow = _glowImage.Get()) _initialGlowColor = glow->GetColor();
}

void IDFAAuthorizationOverlay::Open(std::shared_ptr<VertexNavigation::Models::OverlayParams> params) {
  _params = std::dynamic_pointer_cast<IDFAAuthorizationOverlayParams>(params);
  if (!_params) {
    // Opened by its content type alone: a request of unknown origin.
    Log.Warning("Opened without its own parameters; taken as a later request.");
    // With no params at all the opening is animated; params of another type still decide that for
    // themselves.
    bool animated = params ? params->AnimationEnabled : true;
    _params = std::make_shared<IDFAAuthorizationOverlayParams>(false, false, ContentTypeName, false, true, animated);
  }
  // The counter only grows: a stored value past the int range stays where
  // it is, a damaged negative one starts again from nothing.
  int count = TotalShowCount();
  // A stored 4 becomes 5 and a stored -3 becomes 1; at the int maximum nothing is written, since
  // adding one would overflow.
  if (count < std::numeric_limits<int>::max()) SetTotalShowCount(std::max(0, count) + 1);
  _decided = false;
  // Listening starts before the buttons are bound, so the status change that Allow leads to finds
  // its handler.
  _statusSubscription = vtx::VtxHqIDFAController::AuthorizationStatusChanged.Subscribe(
      this, &IDFAAuthorizationOverlay::OnAuthorizationStatusChanged);
  OverlayView::Open(std::move(params));

  // Bound once per opening: a listener left from an earlier opening would
  // make one tap decide twice.
  if (engine::Button* later = _laterButton.Get()) {
    if (_laterToken) later->OnClick().RemoveListener(_laterToken);
    _laterToken = later->OnClick().AddListener([this] { LaterClicked(); });
  }
  if (engine::Button* allow = _allowButton.Get()) {
    if (_allowToken) allow->OnClick().RemoveListener(_allowToken);
    _allowToken = allow->OnClick().AddListener([this] { AllowClicked(); });
  }
  // An earlier decision left both buttons off, so each opening turns them on again.
  SetButtonsInteractable(true);
  if (engine::Text* header = _headerText.Get(); header && _headerString) header->SetText(_headerString->Value);
  if (engine::Text* description = _descriptionText.Get(); description && _descriptionString)
    description->SetText(_descriptionString->Value);

  if (engine::Image* glow = _glowImage.Get()) {
    // The old tween is stopped before the colour is reset, or it could write over it. Only alpha
    // goes to 0, so the image fades in its own hue, 0.6 seconds out and 0.6 back.
    _glowTween.Kill();
    glow->SetColor(_initialGlowColor);
    engine::Color faded = _initialGlowColor;
    faded.a = 0;
    _glowTween = engine::TweenColor(glow, faded, 0.6f).WithLoops(-1, engine::LoopKind::Yoyo);
  }
}

void IDFAAuthorizationOverlay::AllowClicked() {
  // One decision per opening, however often the buttons are reached.
  if (_decided || !_params) return;
  _decided = true;
  StopGlow();
  SetButtonsInteractable(false);
  ReportDecision("Allow");
  bool atStart = _params && _params->OpenedAtStart;
  bool isInitial = _params && _params->IsInitial;
  vtx::VtxHqIDFAController::RequestAuthorization(atStart, isInitial);
  // The platform's answer closes the overlay; when the platform was not
  // asked after all (already asked, or switched off), nothing will answer.
  if (!vtx::VtxHqIDFAController::IsRequestPending()) CloseThroughManager();
}

void IDFAAuthorizationOverlay::LaterClicked() {
  if (_decided || !_params) return;
  _decided = true;
  SetButtonsInteractable(false);
  ReportDecision("Later");
  // The overlay closes before the callback runs, so a callback that opens another overlay does not
  // have it closed again from here.
  CloseThroughManager();
  vtx::VtxHqIDFAController::ExecuteCallback();
}

// The new status does not matter here: any answer ends the overlay.
void IDFAAuthorizationOverlay::OnAuthorizationStatusChanged(vtx::IDFAAuthorizationStatus) { CloseThroughManager(); }

void IDFAAuthorizationOverlay::CloseThroughManager() {
  // An inactive overlay is already closed, so a second call does nothing, as when the platform
  // answers within RequestAuthorization and AllowClicked then finds nothing pending.
  if (!GetGameObject()->ActiveSelf()) return;
  // Through the manager while it shows this overlay, so that it hears the
  // close and the dimming goes with it.
  if (auto* overlays = VertexNavigation::Nav::Overlay(); overlays && overlays->ActiveView() == this)
    overlays->Close();
  else
    Close();
}

void IDFAAuthorizationOverlay::Close() {
  // Ends the listening begun in Open, so a status change between openings does not reach a closed
  // overlay.
  _statusSubscription = {};
  OverlayView::Close();
  StopGlow();
}

void IDFAAuthorizationOverlay::SetButtonsInteractable(bool on) {
  if (engine::Button* later = _laterButton.Get()) later->SetInteractable(on);
  if (engine::Button* allow = _allowButton.Get()) allow->SetInteractable(on);
}

// Leaves the image fully opaque, whatever alpha the fade had reached.
void IDFAAuthorizationOverlay::StopGlow() {
  _glowTween.Kill();
  if (engine::Image* glow = _glowImage.Get()) {
    engine::Color full = _initialGlowColor;
    full.a = 1;
    glow->SetColor(full);
  }
}

void IDFAAuthorizationOverlay::ReportDecision(const std::string& decision) {
  // The context is taken now: the report may wait for HQ, and the overlay
  // may be opened again meanwhile.
  bool atStart = _params && _params->OpenedAtStart;
  bool isInitial = _params && _params->IsInitial;
  // Open has already counted this showing, so the first one is reported as 1.
  int count = TotalShowCount();
  vtx::VtxLog log = Log;
  vtx::VtxHq::DoAfterInitialized([log, decision, atStart, isInitial, count] {
    // Without a config both test numbers are reported as 0.
    int abTestId = vtx::VtxHq::Config() ? vtx::VtxHq::Config()->AbTestId : 0;
    int abTestGroup = vtx::VtxHq::Config() ? vtx::VtxHq::Config()->AbTestGroup : 0;
    std::string body = "\nAbTestId: " + std::to_string(abTestId) + "\nAbTestGroup: " + std::to_string(abTestGroup) +
                       "\nResult: " + decision + "\nAtStart: " + Flag(atStart) + "\nIsInitial: " + Flag(isInitial) +
                       "\nShowCount: " + std::to_string(count);
    log.Debug("ATTCustomOverlay event Reported!" + body);
    // Here the numbers stay numbers; the AppsFlyer report below takes the same values as strings.
    nlohmann::ordered_json parameters{{"AbTestId", abTestId},       {"AbTestGroup", abTestGroup},
                                      {"Result", decision},         {"AtStart", Flag(atStart)},
                                      {"IsInitial", Flag(isInitial)}, {"Count", count}};
    vtx::VtxAnalyticsController::Report("ATTCustomOverlay", std::nullopt, parameters);
    log.Debug("AppsFlyer - ATTCustomOverlay event Reported!" + body);
    if (auto* attribution = vtx::VtxHQAppsFlyerController::Instance())
      attribution->Report("ATTCustomOverlay", {{"AbTestId", std::to_string(abTestId)},
                                               {"AbTestGroup", std::to_string(abTestGroup)},
                                               {"Result", decision},
                                               {"AtStart", Flag(atStart)},
                                               {"IsInitial", Flag(isInitial)},
                                               {"Count", std::to_string(count)}});
  });
}

}  // namespace game
