#pragma once
// Attribution: the stand-in for the install-attribution SDK. Started, it
// answers its listener with the install's conversion data (a JSON text) after
// a delay on the world's clock, the way the real SDK calls back on the main
// thread. What it answers is set by the test or the tester.
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sdks/attribution/attribution_listener.h"
#include "sdks/recorder/sdk_recorder.h"

namespace sdk {

class Attribution : public SdkRecorder {
 public:
  static Attribution& Instance();

  void SetIsDebug(bool debug);
  void SetCustomerUserId(const std::string& id);
  void SetCollectAndroidId(bool collect);
  // The developer key is a secret of the build: only whether one was given
  // is recorded.
  void InitSdk(const std::string& devKey, const std::string& appId, AttributionListener* listener);
  void StartSdk();
  void SendEvent(const std::string& name, const std::map<std::string, std::string>& values);
  std::string GetAttributionId() const { return _state.attributionId; }
  // A listener going away says so; a late answer then reaches nobody.
  void RemoveListener(AttributionListener* listener);

  // The callback text as a dictionary: nothing when it is not a JSON object.
  static std::optional<nlohmann::ordered_json> CallbackStringToDictionary(const std::string& text);
  static std::string DictionaryToJson(const nlohmann::ordered_json& dictionary);

  // What the next start answers: conversion data, or a failure when empty.
  void SetConversionAnswer(std::string conversionData, float delaySeconds = 0.5f);
  void SetAttributionId(std::string id) { _state.attributionId = std::move(id); }
  bool IsStarted() const { return _state.started; }
  // As new: the state and the calls.
  void Reset();

 private:
  friend struct StandIn<Attribution>;
  Attribution() : SdkRecorder("attribution") {}

  struct State {
    AttributionListener* listener = nullptr;
    std::string attributionId = "1700000000000-1234567";
    std::optional<std::string> conversionAnswer;
    float answerDelay = 0.5f;
    bool started = false;
  };
  State _state;
};

}  // namespace sdk
