/*
 * Turns an answer's raw text into JSON and decides whether it reports success. GetServerResult
 * passes the text through Parse, which enforces the nesting limit, then asks ReturnCode for the
 * code, and logs whichever step failed.
 */
#include "services/hq/vtx_hq_helper.h"

#include <charconv>
#include <optional>
#include <string>

namespace vtx {

std::optional<long long> VtxHqHelper::ReturnCode(const nlohmann::json& result) {
  if (!result.is_object()) return std::nullopt;
  auto it = result.find("ServerReturnCode");
  if (it == result.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<long long>();
  if (!it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  long long code = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
  // from_chars stops at the first character it can't use, so "0x" yields 0 with `end` one short of
  // the text. Comparing `end` refuses it; an empty text is refused through `ec`.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return code;
}

nlohmann::json VtxHqHelper::Parse(std::string_view text) {
  // The parser itself keeps its levels in a list, not on the stack; what is
  // deeper than the limit is never built, and the whole text is refused.
  bool tooDeep = false;
  auto parsed = nlohmann::json::parse(
      text,
      [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // The outermost bracket arrives with depth 0, so the hundredth has depth 99 and passes,
        // while the 101st has depth 100 and sets the flag.
        if (depth >= MaxDepth && (event == nlohmann::json::parse_event_t::object_start ||
                                  event == nlohmann::json::parse_event_t::array_start)) {
          tooDeep = true;
          return false;
        }
        return !tooDeep;
      },
      false);
  if (tooDeep) {
    Log.Error("Response nested deeper than " + std::to_string(MaxDepth) + " levels is refused");
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
  return parsed;
}

bool VtxHqHelper::GetServerResult(std::string_view response, nlohmann::json& result) {
  auto parsed = Parse(response);
  if (parsed.is_discarded()) {
    // Answers can be long; the first part says what it was.
    constexpr size_t shown = 200;
    Log.Error("Response CAN NOT be parsed: " + std::string(response.substr(0, shown)));
    result = nullptr;
    return false;
  }
  // A valid array or number leaves `result` null; ReturnCode then finds no code and the call
  // fails.
  result = parsed.is_object() ? std::move(parsed) : nlohmann::json();
  auto code = ReturnCode(result);
  if (code && *code == 0) return true;
  std::string line = "Server Error! ServerReturnCode: " + std::to_string(code.value_or(-1));
  if (result.is_object() && result.contains("ServerReturnCode"))
    line += " result[\"ServerReturnCode\"] = " + result["ServerReturnCode"].dump();
  Log.Error(line);
  return false;
}

}  // namespace vtx
