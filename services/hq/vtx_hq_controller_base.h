#pragma once
// VtxHqControllerBase: the backend client's boot component. It survives scene
// loads, starts the connectivity monitor, builds the game settings and the
// reporters, registers the device with HQ and owns the start gate that the
// game waits on. The gate opens when the remote settings are ready: after
// HQ has answered, or from the settings cached on the device when it has not.
//
// The game id, the secret key and the tracker URL are settings of the build
// ("hq_game_id", "hq_secret_key", "hq_base_url"), not scene data.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "framework/runtime/singleton_behaviour.h"
#include "framework/runtime/vtx_log.h"
#include "services/hq/remote_variable.h"
#include "services/hq/vtx_hq_game_settings.h"

namespace vtx {

class VtxHqControllerBase : public SingletonBehaviour<VtxHqControllerBase> {
 public:
  static inline engine::StaticEvent<VtxHqControllerBase> Initialized;
  static inline engine::StaticEvent<VtxHqControllerBase, bool> PauseStateChanged;
  static inline engine::StaticEvent<VtxHqControllerBase, bool> FocusStateChanged;
  static inline engine::StaticEvent<VtxHqControllerBase> ApplicationQuit;
  static inline engine::StaticEvent<VtxHqControllerBase> UpdateRequired;
  static inline engine::StaticEvent<VtxHqControllerBase, int, int> ResolutionChanged;

  VtxHqControllerBase();
  ~VtxHqControllerBase() override;

  // The start gate: the action runs once, after the gate has opened (at once
  // if it has).
  static void DoAfterInitialized(std::function<void()> action);
  static bool IsInitialized();
  static void SetIsInitialized(bool value);
  static bool IsGateOpen() { return IsInitialized(); }

  static bool IsCustomBuildNumberUsageForced();
  static void SetIsCustomBuildNumberUsageForced(bool value);
  static float CustomBuildNumber();
  static void SetCustomBuildNumber(float value);

  // Nothing before HQ has answered; else whether the server's minimum
  // client version is above ours.
  std::optional<bool> IsUpdateRequired();
  virtual void OnQualitySettingsApplied(int qualitySetting);

  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  // The tracking-consent controller sits above this layer: it registers how
  // the consent flow starts, and the boot step calls that once the gate is
  // open (when "idfaAuthenticationOnInitialize" says so).
  using AuthorizationStarter = std::function<void(bool overrideInterval, bool atStart)>;
  static void SetAuthorizationStarter(AuthorizationStarter starter);

  bool IsFirstFrame() const { return _firstFrame; }
  RemoteBool& IdfaAuthenticationOnInitialize() { return *_idfaAuthenticationOnInitialize; }
  VtxLog Log{"VtxHqControllerBase", DebugLevels::Info};

 protected:
  void OnAwake() override;

 private:
  void AfterStart();

  int _gameId = 0;
  std::string _secretKey;
  GameSettings _gameSettings;
  bool _firstFrame = true;
  bool _subscribedToLiveTune = false;
  std::unique_ptr<RemoteBool> _idfaAuthenticationOnInitialize;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  // The gate and the consent starter live in the current context.
};

// The component placed in the boot scene.
class VtxHqController : public VtxHqControllerBase {};

}  // namespace vtx
