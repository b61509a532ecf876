#include "sdks/attribution/attribution.h"

namespace sdk {

Attribution& Attribution::Instance() {
  static Attribution instance;
  return instance;
}

void Attribution::SetIsDebug(bool debug) { Record("SetIsDebug", {{"debug", debug}}); }

void Attribution::SetCustomerUserId(const std::string& id) { Record("SetCustomerUserId", {{"id", id}}); }

void Attribution::SetCollectAndroidId(bool collect) { Record("SetCollectAndroidId", {{"collect", collect}}); }

void Attribution::InitSdk(const std::string& devKey, const std::string& appId, AttributionListener* listener) {
  _listener = listener;
  Record("InitSdk", {{"devKeySet", !devKey.empty()}, {"appId", appId}, {"listener", listener != nullptr}});
}

void Attribution::StartSdk() {
  Record("StartSdk");
  // The real SDK answers once per start; so does this one.
  _started = true;
  if (!_conversionAnswer) return;
  std::string answer = *_conversionAnswer;
  Deliver(_answerDelay, [this, answer] {
    if (!_listener) return;
    if (answer.empty()) {
      _listener->OnConversionDataFail("no conversion data");
    } else {
      _listener->OnConversionDataSuccess(answer);
    }
  });
}

void Attribution::SendEvent(const std::string& name, const std::map<std::string, std::string>& values) {
  Record("SendEvent", {{"name", name}, {"values", values}});
}

void Attribution::RemoveListener(AttributionListener* listener) {
  if (_listener == listener) _listener = nullptr;
}

std::optional<nlohmann::ordered_json> Attribution::CallbackStringToDictionary(const std::string& text) {
  auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

std::string Attribution::DictionaryToJson(const nlohmann::ordered_json& dictionary) {
  return dictionary.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void Attribution::SetConversionAnswer(std::string conversionData, float delaySeconds) {
  _conversionAnswer = std::move(conversionData);
  _answerDelay = delaySeconds;
}

void Attribution::Reset() {
  _listener = nullptr;
  _attributionId = "1700000000000-1234567";
  _conversionAnswer.reset();
  _answerDelay = 0.5f;
  _started = false;
  ClearCalls();
}

}  // namespace sdk
