/*
 * Registers the device with the backend, keeps the outcome in the current context's state and
 * builds the forms that carry it. Initialize waits for a connection and starts InitializeRoutine,
 * which posts the device's data. A good answer is taken over by ApplyAnswer; anything else ends in
 * Fail, which schedules Initialize again. A nonzero player id is what counts as initialized,
 * separately from the status that listeners follow. Construct belongs before the registration,
 * because it replaces the game settings that ApplyAnswer updates from the server.
 */
#include "services/hq/vtx_hq.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "engine/core/time.h"
#include "engine/platform/device_bridge.h"
#include "engine/platform/settings.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/vtx_context.h"
#include "services/hq/vtx_hq_do_after_event.h"
#include "services/hq/vtx_hq_helper.h"
#include "services/hq/vtx_hq_live_tune.h"
#include "services/hq/vtx_hq_player_progress.h"
#include "services/hq/vtx_hq_remote_settings.h"
#include "services/hq/vtx_hq_reporting.h"
#include "services/hq/vtx_hq_request.h"

namespace vtx {

namespace {

// The client's session in one context (one world): a new world starts with
// a new one, and nothing of a reset can be forgotten.
struct VtxHqState {
  VtxHqState() = default;
  // Declaring the destructor suppresses the implicit moves, so they are asked for by name; the
  // unique_ptr members rule out copies.
  VtxHqState(VtxHqState&&) noexcept = default;
  VtxHqState& operator=(VtxHqState&&) noexcept = default;
  ~VtxHqState() {
    // The reporters go first, in the order they came, the settings they
    // read last.
    liveTune.reset();
    reporting.reset();
    playerProgress.reset();
    remoteSettings.reset();
  }

  // 0 means not registered; IsInitialized tests nothing else.
  std::int64_t playerId = 0;
  // Given by HQ with the player id; proves the player's requests are his.
  // Kept in memory only and never written to a log.
  std::string playerToken;
  VtxHq::InitializationStatus status = VtxHq::InitializationStatus::NotStarted;
  // Set by Fail and kept after a later success; it gives the following attempts the longer
  // timeout.
  bool failedOnce = false;
  nlohmann::json parameters;
  VtxHqGameSettings gameSettings;
  // Device clock minus server clock: positive when the device is ahead.
  std::chrono::milliseconds serverClientTimeDiff{0};
  DateTime serverTime{};
  std::shared_ptr<VtxHqConfig> config;
  // True from the moment Fail plans a retry until Initialize runs, so that two failures do not
  // plan two retries.
  bool initializeScheduled = false;
  std::unique_ptr<VtxHqRemoteSettings> remoteSettings;
  std::unique_ptr<VtxHqPlayerProgress> playerProgress;
  std::unique_ptr<VtxHqReporting> reporting;
  std::unique_ptr<VtxHqLiveTune> liveTune;
};

// Looks the state up in the context that is current at the call; the routine calls it anew after a
// yield instead of keeping the reference.
VtxHqState& S() { return Context::Current().Get<VtxHqState>(); }

// Logged answers are cut: an answer may be up to a megabyte.
std::string Shown(const std::string& text) {
  constexpr size_t shown = 300;
  // A text of 300 bytes stays whole; one of 301 becomes 303 with the dots.
  return text.size() <= shown ? text : text.substr(0, shown) + "...";
}

// to_chars ignores the locale and writes the shortest text that reads back as the same value, so
// 1.2 goes out as "1.2" even where a comma is the decimal sign.
std::string InvariantNumber(double value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

// A float needs its own overload: widened to double, 1.2f would be written as 1.2000000476837158.
std::string InvariantNumber(float value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

// Milliseconds since 1970 from 2020 to 2100: a clock outside them is a
// broken answer, and the times worked out from it would be absurd (or
// overflow).
bool IsSaneServerTime(const nlohmann::json& value) {
  constexpr std::int64_t earliest = 1'577'836'800'000;  // 2020-01-01
  constexpr std::int64_t latest = 4'102'444'800'000;    // 2100-01-01
  // Compared as unsigned, because a value beyond the signed range would turn negative if read as
  // int64. The range is half open: 1577836800000 passes and 4102444800000 does not.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() >= static_cast<std::uint64_t>(earliest) &&
                                         value.get<std::uint64_t>() < static_cast<std::uint64_t>(latest);
  // A number written with a fraction or an exponent is parsed as floating point and refused here.
  if (!value.is_number_integer()) return false;
  auto ms = value.get<std::int64_t>();
  return ms >= earliest && ms < latest;
}

// Created on first use and not by Construct, since a remote variable may ask for the provider in
// its own constructor, before the boot component has run.
VtxHqRemoteSettings& RemoteSettingsInstance() {
  auto& s = S();
  if (!s.remoteSettings) s.remoteSettings = std::make_unique<VtxHqRemoteSettings>();
  return *s.remoteSettings;
}

}  // namespace

VtxRemoteSettingsProvider& VtxHq::RemoteSettings() {
  auto& provider = RemoteSettingsInstance();
  provider.EnsureSubscribed();
  return provider;
}

std::int64_t VtxHq::PlayerId() { return S().playerId; }
VtxHq::InitializationStatus VtxHq::Status() { return S().status; }
VtxHqConfig* VtxHq::Config() { return S().config.get(); }
VtxHqGameSettings& VtxHq::GameSettings() { return S().gameSettings; }
const nlohmann::json& VtxHq::Parameters() { return S().parameters; }
VtxHqReporting* VtxHq::Reporting() { return S().reporting.get(); }
VtxHqLiveTune* VtxHq::LiveTune() { return S().liveTune.get(); }
std::chrono::milliseconds VtxHq::ServerClientTimeDiff() { return S().serverClientTimeDiff; }

VtxHqPlayerProgress& VtxHq::PlayerProgress() {
  auto& s = S();
  // Construct replaces this instance, so a reference taken before it must not be kept.
  if (!s.playerProgress) s.playerProgress = std::make_unique<VtxHqPlayerProgress>(false);
  return *s.playerProgress;
}

std::string VtxHq::VtxHqTrackerUrl() { return engine::Settings::GetString("hq_base_url"); }

void VtxHq::Construct(const VtxHqGameSettings& gameSettings) {
  auto& s = S();
  s.gameSettings = gameSettings;
  s.reporting = std::make_unique<VtxHqReporting>();
  s.liveTune = std::make_unique<VtxHqLiveTune>();
  s.playerProgress = std::make_unique<VtxHqPlayerProgress>(gameSettings.PersistentProgressEnabled());
}

void VtxHq::SetStatus(InitializationStatus status) {
  auto& s = S();
  // Listeners hear changes only, and the new status is stored before they are called, so Status()
  // agrees with the argument they get.
  if (s.status == status) return;
  s.status = status;
  StatusChanged.Raise(status);
}

void VtxHq::Initialize(std::shared_ptr<VtxHqConfig> config) {
  auto& s = S();
  // Cleared first, so that a failure of this attempt can plan the next one.
  s.initializeScheduled = false;
  if (IsInitialized()) {
    Log.Error("Already initialized!", "Initialize");
    return;
  }
  s.config = std::move(config);
  if (!s.config) return;
  if (s.config->GameId == 0) {
    Log.Error("Please change default gameId to a valid value!");
    // Without a game id HQ can never answer; the game still starts, from
    // the cached settings or the defaults.
    RemoteSettings();
    // The call above has already created and subscribed the provider; here the concrete type is
    // needed to reach StartOffline.
    RemoteSettingsInstance().StartOffline();
    return;
  }
  // Set before the callback is registered, so that it cannot overwrite the Initializing status the
  // callback sets.
  if (!InternetConnectionController::HasConnection()) SetStatus(InitializationStatus::WaitingToConnectInternet);
  InternetConnectionController::DoAfterConnectionAvailable([] {
    Log.Info("Initialization is started");
    SetStatus(InitializationStatus::Initializing);
    CoroutineController::StartCoroutine(InitializeRoutine(), VtxHqRequest::UniqueKey("InitializeRoutine"));
  });
}

engine::Routine VtxHq::InitializeRoutine(engine::RoutineOf<VtxHq>) {
  // Checked again because the wait for a connection lies between Initialize and this point, and
  // another start may have succeeded meanwhile.
  if (IsInitialized()) {
    Log.Error("Already initialized!", "InitializeRoutine");
    co_return;
  }
  // The routine's own shared pointer keeps the config alive across the yields, even if the state
  // is given another one.
  auto config = S().config;
  if (VtxHqConfig::IsIOS()) {
    // The advertising id goes with the registration when the platform gives
    // it in time; HQ is not kept waiting for longer than that.
    float timeout = AdvertisingIdWaitSeconds;
    // Checks once a frame and counts down by the frame time: at 0.1 s a frame it gives up after
    // about 50 frames. A refusal also sets the flag, so only a missing answer uses up the whole
    // wait.
    while (!config->IsAdvertisingIdReceived) {
      co_yield nullptr;
      timeout -= engine::Time::DeltaTime();
      if (timeout <= 0) break;
    }
  }
  Log.Debug("GameId: " + std::to_string(config->GameId) + ", Platform: " + std::to_string(config->PlatformId()) +
            ", DeviceId: " + config->DeviceId + ", AdvertisingId: " + VtxHqConfig::AdvertisingId() +
            ", UserAge: " + std::to_string(config->UserAge()) + ", Language: " + config->Language +
            ", DeviceModel: " + config->DeviceModel + ", DeviceOs: " + config->DeviceOs);
  engine::HttpForm form = CreateRequest();
  form.AddField("platform", std::to_string(config->PlatformId()));
  form.AddField("environment", std::to_string(config->Environment()));
  form.AddField("deviceId", config->DeviceId);
  form.AddField("userAge", std::to_string(config->UserAge()));
  form.AddField("lang", config->Language);
  form.AddField("deviceModel", config->DeviceModel);
  form.AddField("deviceOs", config->DeviceOs);
  form.AddField("clientVersion", InvariantNumber(config->ClientVersion()));
  std::string advertisingId = VtxHqConfig::AdvertisingId();
  // Remembered now, because the id may still arrive while the request is under way; ApplyAnswer
  // must know what this request really carried.
  bool advertiserIdSent = !advertisingId.empty();
  if (advertiserIdSent) form.AddField("advertiserId", advertisingId);

  Log.Info("Sending INITIALIZATION request to server: " + VtxHqTrackerUrl());
  float timeout = 5;
  // The first attempt gets 5 seconds; once one has failed, later ones get 10 and show the retrying
  // status.
  if (S().failedOnce) {
    SetStatus(InitializationStatus::RetryingToSolveConnectionProblems);
    timeout = 10;
  }
  auto response = std::make_shared<engine::HttpResponse>();
  co_yield VtxHqRequest::Send(VtxHqTrackerUrl() + "/initialize", std::move(form), timeout, response);

  Log.Info("Received initialization response.");
  nlohmann::json answer;
  // The order matters: the body is parsed only for status 200, and ApplyAnswer sees only an answer
  // that GetServerResult accepted. Whichever test fails, the routine falls through to Fail.
  if (response->status == 200 && VtxHqHelper::GetServerResult(response->body, answer) &&
      ApplyAnswer(answer, advertiserIdSent))
    co_return;
  Fail(*response);
}

bool VtxHq::ApplyAnswer(const nlohmann::json& answer, bool advertiserIdSent) {
  // Every field is checked before any is used: a malformed answer changes
  // nothing and takes the failure path.
  auto playerId = answer.find("playerId");
  // Zero would read as not initialized, so only positive ids pass. An unsigned id beyond the
  // signed range turns negative in the conversion and is refused as well.
  if (playerId == answer.end() || !playerId->is_number_integer() || playerId->get<std::int64_t>() <= 0) {
    Log.Error("Initialization answer has no valid \"playerId\"");
    return false;
  }
  auto settingsText = answer.find(GameSettingsKey);
  std::optional<VtxHqGameSettings> serverSettings;
  // The settings arrive as JSON text inside a string, so a nested object in their place is
  // refused.
  if (settingsText != answer.end() && settingsText->is_string())
    serverSettings = VtxHqGameSettings::FromJson(settingsText->get_ref<const std::string&>());
  if (!serverSettings) {
    Log.Error("Initialization answer has no valid \"gameSettings\"");
    return false;
  }
  auto abTestId = answer.find("abTestId");
  auto abTestGroup = answer.find("abTestGroup");
  // A missing or null test id means no test, and the group is then not looked at.
  bool hasAbTest = abTestId != answer.end() && !abTestId->is_null();
  if (hasAbTest && (!abTestId->is_number_integer() ||
                    (abTestGroup != answer.end() && !abTestGroup->is_null() && !abTestGroup->is_number_integer()))) {
    Log.Error("Initialization answer has a malformed A/B test");
    return false;
  }
  auto serverTime = answer.find(ServerTimeKey);
  bool hasServerTime = serverTime != answer.end() && !serverTime->is_null();
  if (hasServerTime && !IsSaneServerTime(*serverTime)) {
    Log.Error("Initialization answer has a malformed \"serverTime\": " + Shown(serverTime->dump()));
    return false;
  }
  auto token = answer.find("playerToken");
  if (token != answer.end() && !token->is_null() && !token->is_string()) {
    Log.Error("Initialization answer has a malformed \"playerToken\"");
    return false;
  }

  // From here on nothing is refused. The parameters and the token are stored before the player id,
  // whose assignment makes IsInitialized true.
  auto& s = S();
  s.parameters = answer;
  s.playerToken = token != answer.end() && token->is_string() ? token->get<std::string>() : std::string();
  s.playerId = playerId->get<std::int64_t>();
  // Without a test the config keeps the values it had; a test without a group gets group 0.
  if (hasAbTest) {
    s.config->AbTestId = abTestId->get<int>();
    s.config->AbTestGroup =
        abTestGroup != answer.end() && abTestGroup->is_number_integer() ? abTestGroup->get<int>() : 0;
  }
  if (advertiserIdSent) VtxHqConfig::SetIsAdvertisingIdUpdated(true);
  s.gameSettings.CopyFrom(*serverSettings);
  // Comes after the player id, because SetServerTime logs ServerTimeNow, which applies the clock
  // difference only once initialized.
  if (hasServerTime) SetServerTime(serverTime->get<std::int64_t>());
  // Listeners find the player id, settings and clock ready, but Status() still gives the earlier
  // value, as Initialized is set only after them. DoAfterInitialized called from a listener runs
  // its action at once.
  Initialized.Raise(s.parameters, s.gameSettings);
  SetStatus(InitializationStatus::Initialized);
  Log.Info("Initialization to HQ server completed! PlayerId: " + std::to_string(s.playerId));
  return true;
}

void VtxHq::Fail(const engine::HttpResponse& response) {
  Log.Error("Initialization FAILED!\nresponseCode: " + std::to_string(response.status) +
            "\nerror: " + response.error + "\ntext: " + Shown(response.body));
  auto& s = S();
  s.failedOnce = true;
  if (!s.initializeScheduled) {
    s.initializeScheduled = true;
    // The config is read when the delay ends, and the retry goes through all of Initialize,
    // including its wait for a connection.
    VtxHqRequest::AfterRetryDelay(VtxHqRequest::RetryDelay(response, RetryIntervalInSeconds),
                                  [] { Initialize(S().config); });
  }
  SetStatus(InitializationStatus::Failed);
}

void VtxHq::SetServerTime(std::int64_t milliseconds) {
  auto& s = S();
  s.serverTime = milliseconds <= 0 ? DateTimeExtensions::MinValue() : DateTime(std::chrono::milliseconds(milliseconds));
  // With the device at 12:00:10 and the server at 12:00:00 this is +10 s, and ServerTimeNow
  // subtracts it to get back to 12:00:00.
  s.serverClientTimeDiff = std::chrono::duration_cast<std::chrono::milliseconds>(VtxHqConfig::UtcNow() - s.serverTime);
  Log.Info("Server Time is set to " + DateTimeExtensions::ToString(ServerTimeNow()) + " Time Difference is " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(s.serverClientTimeDiff).count()));
}

DateTime VtxHq::ServerTimeNow() {
  DateTime now = VtxHqConfig::UtcNow();
  // If the answer brought no server time the difference is still zero, and this is the device's
  // clock.
  return IsInitialized() ? DateTime(now - S().serverClientTimeDiff) : now;
}

void VtxHq::DoAfterInitialized(std::function<void(const nlohmann::json&, const VtxHqGameSettings&)> action) {
  if (!action) return;
  // After registration the action runs inside this call, before it returns; earlier it waits for
  // the Initialized event.
  if (IsInitialized()) {
    action(S().parameters, S().gameSettings);
    return;
  }
  DoAfterEvent(Initialized, std::move(action));
}

void VtxHq::DoAfterInitialized(std::function<void()> action) {
  // The test is needed here too: wrapped in the lambda, an empty function would pass the other
  // overload's test and throw when called.
  if (!action) return;
  DoAfterInitialized([action = std::move(action)](const nlohmann::json&, const VtxHqGameSettings&) { action(); });
}

engine::HttpForm VtxHq::CreateRequest() {
  engine::HttpForm form;
  form.AddField("clientApiVersion", InvariantNumber(_clientApiVersion));
  auto& s = S();
  // A form can be built before Initialize has stored a config; the fields are then still present,
  // with game id 0.
  form.AddField("secretKey", s.config ? s.config->SecretKey : std::string());
  form.AddField("gameId", std::to_string(s.config ? s.config->GameId : 0));
  if (!s.playerToken.empty()) form.AddField("playerToken", s.playerToken);
  return form;
}

void VtxHq::OpenStorePage() {
  const char* prefix =
      VtxHqConfig::CurrentPlatformId() == VtxHqConfig::AndroidPlatformId ? "store_prefix_android" : "store_prefix_ios";
  // The id is appended as it is, so the prefix setting must hold everything that comes before it.
  std::string url = engine::Settings::GetString(prefix) + S().gameSettings.AppStoreId();
  Log.Info("Opening store page: " + url);
  engine::DeviceBridge::OpenURL(url);
}

}  // namespace vtx
