#pragma once
// VtxHq: the static facade of the backend client. It registers the device
// with HQ, holds the player id, the session's parameters and the server
// clock, and owns the reporters that the boot component creates.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/event.h"
#include "engine/platform/http_client.h"
#include "engine/routine/routine.h"
#include "framework/runtime/date_time_extensions.h"
#include "framework/runtime/vtx_log.h"
#include "services/hq/vtx_hq_config.h"
#include "services/hq/vtx_hq_game_settings.h"
#include "services/hq/vtx_hq_player_progress.h"

namespace vtx {

class VtxRemoteSettingsProvider;
class VtxHqPlayerProgress;
class VtxHqReporting;
class VtxHqLiveTune;

class VtxHq {
 public:
  enum class InitializationStatus : int {
    Failed = -1,
    NotStarted = 0,
    Initializing = 1,
    RetryingToSolveConnectionProblems = 2,
    WaitingToConnectInternet = 3,
    Initialized = 5,
  };

  static inline engine::StaticEvent<VtxHq, const nlohmann::json&, const VtxHqGameSettings&> Initialized;
  static inline engine::StaticEvent<VtxHq, InitializationStatus> StatusChanged;
  static inline VtxLog Log{"VtxHq", DebugLevels::Info};

  static constexpr double _clientApiVersion = 1.2;
  static constexpr float RetryIntervalInSeconds = 10;
  static constexpr const char* GameSettingsKey = "gameSettings";
  static constexpr const char* ServerTimeKey = "serverTime";
  // The platform id the desktop reports (setting "simulate_platform"): the
  // process's platform, like the settings, not a world's.
  static inline int SimulatePlatform = 0;
  // How long the registration waits for the advertising id on iOS.
  static constexpr float AdvertisingIdWaitSeconds = 5;

  static bool IsInitialized() { return PlayerId() != 0; }
  static std::int64_t PlayerId();
  static InitializationStatus Status();
  static VtxHqConfig* Config();
  static VtxHqGameSettings& GameSettings();
  static const nlohmann::json& Parameters();
  static VtxRemoteSettingsProvider& RemoteSettings();
  // Created by the boot component; a stand-alone one (not persistent) on
  // first use without it.
  static VtxHqPlayerProgress& PlayerProgress();
  static VtxHqReporting* Reporting();
  static VtxHqLiveTune* LiveTune();
  // The tracker base URL (setting "hq_base_url").
  static std::string VtxHqTrackerUrl();

  // The boot component's part of the start: game settings, then the
  // reporters, in this order.
  static void Construct(const VtxHqGameSettings& gameSettings);
  static void Initialize(std::shared_ptr<VtxHqConfig> config);
  static void DoAfterInitialized(std::function<void(const nlohmann::json&, const VtxHqGameSettings&)> action);
  static void DoAfterInitialized(std::function<void()> action);
  // The three common fields, then the player token once HQ has given one.
  static engine::HttpForm CreateRequest();
  static void OpenStorePage();
  static DateTime ServerTimeNow();
  static std::chrono::milliseconds ServerClientTimeDiff();

 private:
  static void SetStatus(InitializationStatus status);
  static engine::Routine InitializeRoutine(engine::RoutineOf<VtxHq> = {});
  static bool ApplyAnswer(const nlohmann::json& answer, bool advertiserIdSent);
  static void Fail(const engine::HttpResponse& response);
  static void SetServerTime(std::int64_t milliseconds);

  // Everything else of the session lives in the current context's
  // VtxHqState (vtx_hq.cpp): one per world.
};

}  // namespace vtx
