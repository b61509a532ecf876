/*
 * Boots the HQ client and passes application events on to the game. Waking reads the build
 * settings and constructs the reporters; starting registers the gate's opener, then initializes HQ
 * with a new config. Once the gate opens, the consent flow may start and the client version is
 * checked. Gate and consent starter are kept per context, while the first-frame flag and the
 * live-tune subscription belong to the component. Pause and focus changes are held back until the
 * first frame is over, and pausing or quitting records when the player was last active.
 */
#include "services/hq/vtx_hq_controller_base.h"

#include <charconv>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "engine/platform/system_info.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/vtx_context.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_config.h"
#include "services/hq/vtx_hq_do_after_event.h"
#include "services/hq/vtx_hq_live_tune.h"
#include "services/hq/vtx_remote_settings_provider.h"

namespace vtx {

namespace {
struct VtxHqControllerState {
  bool isInitialized = false;
  VtxHqControllerBase::AuthorizationStarter authorizationStarter;
};
// Looked up at each call and not cached, so the answer follows whichever context is current.
VtxHqControllerState& S() { return Context::Current().Get<VtxHqControllerState>(); }
}  // namespace

bool VtxHqControllerBase::IsInitialized() { return S().isInitialized; }

void VtxHqControllerBase::SetAuthorizationStarter(AuthorizationStarter starter) {
  S().authorizationStarter = std::move(starter);
}

namespace {

// Number text for the logs that ignores the locale: the shortest form that reads back as the same
// float, with a point as separator, so 1.5 gives "1.5".
std::string Invariant(float value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

}  // namespace

VtxHqControllerBase::VtxHqControllerBase()
    : _idfaAuthenticationOnInitialize(std::make_unique<RemoteBool>("idfaAuthenticationOnInitialize", true)) {}

VtxHqControllerBase::~VtxHqControllerBase() { *_alive = false; }

void VtxHqControllerBase::DoAfterInitialized(std::function<void()> action) {
  if (!action) return;
  if (S().isInitialized) {
    action();
    return;
  }
  // Initialized is raised on every change; only the opening runs the action.
  DoAfterEvent(Initialized, std::move(action), [] { return S().isInitialized; });
}

void VtxHqControllerBase::SetIsInitialized(bool value) {
  if (S().isInitialized == value) return;
  // The flag must change before the raise, because waiting actions read it during the raise to
  // decide whether to run. Closing the gate raises the event too, and those actions then go on
  // waiting.
  S().isInitialized = value;
  Initialized.Raise();
}

bool VtxHqControllerBase::IsCustomBuildNumberUsageForced() {
  return engine::PlayerPrefs::GetInt("IsCustomBuildNumberUsageForced", 0) == 1;
}
void VtxHqControllerBase::SetIsCustomBuildNumberUsageForced(bool value) {
  engine::PlayerPrefs::SetInt("IsCustomBuildNumberUsageForced", value ? 1 : 0);
}
float VtxHqControllerBase::CustomBuildNumber() { return engine::PlayerPrefs::GetFloat("CustomBuildNumber", 0); }
void VtxHqControllerBase::SetCustomBuildNumber(float value) { engine::PlayerPrefs::SetFloat("CustomBuildNumber", value); }

void VtxHqControllerBase::OnAwake() {
  engine::Object::DontDestroyOnLoad(GetGameObject());
  _firstFrame = true;
  // Callbacks may fire after the component is destroyed. They hold only a weak reference to its
  // life token, so a failed lock tells them not to touch the object.
  std::weak_ptr<bool> alive = _alive;
  CoroutineController::DoAfterFixedUpdate([this, alive] {
    if (!alive.lock()) return;
    _firstFrame = false;
    Log.Info("First frame finished!");
  });
  InternetConnectionController::Initialize();
  // The certificate rule lives in the HTTP client: every peer is verified
  // against the trust store with its host name, and a failure is refused.

  _gameId = engine::Settings::GetInt("hq_game_id", 0);
  _secretKey = engine::Settings::GetString("hq_secret_key");
  _gameSettings.AppStoreId = engine::Settings::GetString("hq_app_store_id");
  _gameSettings.PersistentProgressEnabled = engine::Settings::GetBool("hq_persistent_progress", false);
  _gameSettings.LegacyMarketingEnabled = engine::Settings::GetBool("hq_legacy_marketing", false);
  _gameSettings.SubscriptionEnabled = engine::Settings::GetBool("hq_subscription", false);

  // Has to come before the platform is asked for below, since a simulated platform changes that
  // answer. Without the key the present value stays.
  if (engine::Settings::HasKey("simulate_platform"))
    VtxHq::SimulatePlatform = engine::Settings::GetInt("simulate_platform", VtxHq::SimulatePlatform);
  // Android's store knows the game by its application identifier; every
  // other platform (the desktop too) links the App Store page by its id.
  std::string appStoreId = VtxHqConfig::CurrentPlatformId() == VtxHqConfig::AndroidPlatformId
                               ? engine::SystemInfo::ApplicationIdentifier()
                               : _gameSettings.AppStoreId;
  // Three bools in a row: the compiler would not notice a swap, so keep the order legacy
  // marketing, subscription, persistent progress.
  VtxHq::Construct(VtxHqGameSettings(appStoreId, _gameSettings.LegacyMarketingEnabled,
                                     _gameSettings.SubscriptionEnabled, _gameSettings.PersistentProgressEnabled));
  if (auto* tune = VtxHq::LiveTune()) {
    // The handler is virtual, so a derived controller's override is what gets called. OnDestroy
    // must remove the same object and method pair.
    tune->QualitySettingsApplied.Add(this, &VtxHqControllerBase::OnQualitySettingsApplied);
    _subscribedToLiveTune = true;
  }
}

void VtxHqControllerBase::Start() {
  Log.Info("Initializing");
  auto config = std::make_shared<VtxHqConfig>(_gameId, _secretKey);
  // Registered before Initialize, so that settings which become ready during that call still open
  // the gate. The action captures nothing and needs no life check.
  VtxHq::RemoteSettings().DoAfterInitialized([] { SetIsInitialized(true); });
  VtxHq::Initialize(config);
  std::weak_ptr<bool> alive = _alive;
  // Runs at once if Initialize has already opened the gate, otherwise at the raise that opens it.
  DoAfterInitialized([this, alive] {
    if (alive.lock()) AfterStart();
  });
}

void VtxHqControllerBase::AfterStart() {
  if (IdfaAuthenticationOnInitialize().Value) {
    if (auto& starter = S().authorizationStarter) {
      // A copy: the starter may replace itself.
      auto start = starter;
      start(true, true);
    } else {
      Log.Debug("No tracking-consent controller is registered; consent is not asked at start.");
    }
  }
  // An empty result means the version could not be compared, which is not the same as "no update
  // needed"; it is tested first because an empty optional must not be dereferenced.
  auto required = IsUpdateRequired();
  if (required && *required) {
    Log.Error("Min Client Version requirement does NOT satisfied!");
    UpdateRequired.Raise();
  }
}

std::optional<bool> VtxHqControllerBase::IsUpdateRequired() {
  if (!VtxHq::IsInitialized() || !VtxHq::Config()) {
    Log.Error("Vertex HQ is not initialized yet!");
    return std::nullopt;
  }
  float client = VtxHq::Config()->ClientVersion();
  float minimum = VtxHq::GameSettings().MinClientVersion();
  Log.Info("ClientVersion: " + Invariant(client));
  Log.Info("MinClientVersion: " + Invariant(minimum));
  // Strictly above: a minimum of 1.5 asks a 1.4 client to update but lets a 1.5 client pass. The
  // default minimum of 0 asks nothing of a client with a positive version.
  return minimum > client;
}

void VtxHqControllerBase::OnQualitySettingsApplied(int qualitySetting) {
  auto* tune = VtxHq::LiveTune();
  if (!tune) return;
  // Setting 10 gives 18/18, the full size, and setting 1 gives 9/18, half of it. For an initial
  // 1920 x 1080, setting 7 gives 15/18 and so 1600 x 900.
  float multiplier = (static_cast<float>(qualitySetting) + 8.0f) / 18.0f;
  Log.Info("QualitySetting: " + std::to_string(qualitySetting) + "Multiplier: " + Invariant(multiplier),
           "ApplyQualitySettings");
  // Scaled from the initial size, not the current one, so applying settings repeatedly does not
  // shrink the screen step by step.
  int width = static_cast<int>(std::nearbyint(multiplier * static_cast<float>(tune->InitialWidth())));
  int height = static_cast<int>(std::nearbyint(multiplier * static_cast<float>(tune->InitialHeight())));
  engine::Screen::SetResolution(width, height, true);
  Log.Info("Resolution is set. W: " + std::to_string(width) + ", H: " + std::to_string(height));
  if (width != tune->InitialWidth() || height != tune->InitialHeight()) {
    Log.Info("Resolution is changed!");
    ResolutionChanged.Raise(width, height);
  }
}

void VtxHqControllerBase::OnApplicationPause(bool paused) {
  Log.Debug(std::string("OnApplicationPause: ") + (paused ? "True" : "False"));
  // Only going into the pause stores the time; resuming leaves it, so the moment the player left
  // can still be read.
  if (paused && !_firstFrame) VtxHqConfig::SetLastActiveAt(VtxHqConfig::UtcNow());
  if (_firstFrame) {
    Log.Info("On first frame. Will not fire Pause event.");
    return;
  }
  PauseStateChanged.Raise(paused);
}

void VtxHqControllerBase::OnApplicationFocus(bool focused) {
  Log.Debug(std::string("OnApplicationFocus: ") + (focused ? "True" : "False"));
  if (_firstFrame) {
    Log.Info("On first frame. Will not fire Focus event.");
    return;
  }
  FocusStateChanged.Raise(focused);
}

void VtxHqControllerBase::OnApplicationQuit() {
  // A quit before any config exists stores no time, but the quit event is still raised.
  if (VtxHq::Config()) VtxHqConfig::SetLastActiveAt(VtxHqConfig::UtcNow());
  ApplicationQuit.Raise();
}

void VtxHqControllerBase::OnDestroy() {
  if (_subscribedToLiveTune) {
    // The live tune is fetched again because it may be gone by now; the flag keeps a component
    // that never subscribed from removing anything.
    if (auto* tune = VtxHq::LiveTune()) tune->QualitySettingsApplied.Remove(this, &VtxHqControllerBase::OnQualitySettingsApplied);
    _subscribedToLiveTune = false;
  }
}

}  // namespace vtx
