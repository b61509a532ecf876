#pragma once
// VtxHQAppsFlyerController: starts the install-attribution SDK, receives the
// install's conversion data, stores it for HQ (sent with the player's
// attribute report), decides whether the install came from a campaign link,
// and sends the attribution events.
//
// The SDK's developer key is a setting of the build ("attribution_dev_key"),
// never scene data or a log line.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "framework/runtime/singleton_behaviour.h"
#include "framework/runtime/vtx_log.h"
#include "sdks/attribution/attribution_listener.h"

namespace vtx {

class VtxHQAppsFlyerController : public SingletonBehaviour<VtxHQAppsFlyerController>,
                                 public sdk::AttributionListener {
 public:
  static inline engine::StaticEvent<VtxHQAppsFlyerController, bool> DeeplinkCheckCompleted;
  static inline VtxLog Log{"VtxHQAppsFlyerController", DebugLevels::Info};
  static const std::vector<std::string>& ExcludedFieldList();

  VtxHQAppsFlyerController();
  ~VtxHQAppsFlyerController() override;

  // The consent controller and the social SDK start with the boot scene's
  // attribution controller, before the consent overlay or HQ's boot
  // component can ask them anything.
  void OnAwake() override;
  void Start() override;
  void OnDestroy() override;

  void Report(const std::string& eventName, const std::map<std::string, std::string>& values);
  void SendLevelReachedEvent(int level);
  bool IsDeeplinkCheckCompleted() const { return _isDeeplinkCheckCompleted; }
  bool IsDeeplinkSession() const { return _afStatus != "Organic"; }
  const std::string& AfStatus() const { return _afStatus; }
  // The consent decision, reported once HQ has initialized.
  void ReportAuthorizationEvent(const std::string& decision);

  void OnConversionDataSuccess(const std::string& conversionData) override;
  void OnConversionDataFail(const std::string& error) override;
  void OnAppOpenAttribution(const std::string& attributionData) override;
  void OnAppOpenAttributionFailure(const std::string& error) override;

 private:
  void SetAttribution(const std::string& status);
  void SetIsDeeplinkCheckCompleted(bool value);

  bool _isDeeplinkCheckCompleted = false;
  std::string _afStatus;
  engine::Subscription _authorizationSubscription;
  engine::Subscription _nativePromptSubscription;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vtx
