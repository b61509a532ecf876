/*
 * Records the calls made to the attribution service and plays its answer back to one listener.
 * InitSdk stores that listener, SetConversionAnswer the text, and StartSdk schedules the answer
 * through Deliver, or nothing when no text was set. The text is fixed at the start, but the
 * listener is looked up when the answer arrives, so RemoveListener or Reset in between silences
 * it.
 */
#include "sdks/attribution/attribution.h"

#include "sdks/recorder/stand_in.h"

namespace sdk {

Attribution& Attribution::Instance() { return StandIn<Attribution>::Current(); }

void Attribution::SetIsDebug(bool debug) { Record("SetIsDebug", {{"debug", debug}}); }

void Attribution::SetCustomerUserId(const std::string& id) { Record("SetCustomerUserId", {{"id", id}}); }

void Attribution::SetCollectAndroidId(bool collect) { Record("SetCollectAndroidId", {{"collect", collect}}); }

void Attribution::InitSdk(const std::string& devKey, const std::string& appId, AttributionListener* listener) {
  _state.listener = listener;
  Record("InitSdk", {{"devKeySet", !devKey.empty()}, {"appId", appId}, {"listener", listener != nullptr}});
}

void Attribution::StartSdk() {
  Record("StartSdk");
  // The real SDK answers once per start; so does this one.
  _state.started = true;
  if (!_state.conversionAnswer) return;
  std::string answer = *_state.conversionAnswer;
  Deliver(_state.answerDelay, [this, answer] {
    if (!_state.listener) return;
    if (answer.empty()) {
      _state.listener->OnConversionDataFail("no conversion data");
    } else {
      _state.listener->OnConversionDataSuccess(answer);
    }
  });
}

void Attribution::SendEvent(const std::string& name, const std::map<std::string, std::string>& values) {
  Record("SendEvent", {{"name", name}, {"values", values}});
}

void Attribution::RemoveListener(AttributionListener* listener) {
  // Clears only a match, so an old listener going away cannot detach the one that replaced it.
  if (_state.listener == listener) _state.listener = nullptr;
}

std::optional<nlohmann::ordered_json> Attribution::CallbackStringToDictionary(const std::string& text) {
  // With exceptions off, malformed text gives a discarded value; valid JSON such as [1] is turned
  // away as well.
  auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

std::string Attribution::DictionaryToJson(const nlohmann::ordered_json& dictionary) {
  // Invalid UTF-8 is replaced; the default handler would throw.
  return dictionary.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void Attribution::SetConversionAnswer(std::string conversionData, float delaySeconds) {
  _state.conversionAnswer = std::move(conversionData);
  _state.answerDelay = delaySeconds;
}

void Attribution::Reset() {
  _state = {};
  ClearCalls();
}

}  // namespace sdk
