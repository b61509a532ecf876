#pragma once
// VtxHqHelper: reads HQ's answers. Every answer is a JSON object whose
// "ServerReturnCode" is 0 on success.
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/runtime/vtx_log.h"

namespace vtx {

class VtxHqHelper {
 public:
  static inline VtxLog Log{"VtxHqHelper", DebugLevels::Info};
  // Deepest nesting of arrays and objects an answer may have. Copying and
  // printing a JSON value recurse once per level: a deeper answer would
  // overflow the stack, and no answer of HQ comes near this.
  static constexpr int MaxDepth = 100;

  // Parses text from HQ (an answer, or a part of one kept on the device);
  // a discarded value when it is no JSON or is nested deeper than MaxDepth.
  static nlohmann::json Parse(std::string_view text);

  // True when the text is a JSON object with a return code of 0 (a number or
  // the text of one). `result` is the parsed object (null when the text is
  // not a JSON object), also on failure.
  static bool GetServerResult(std::string_view response, nlohmann::json& result);
  // The return code of a parsed answer; nothing when it has none that reads
  // as an integer.
  static std::optional<long long> ReturnCode(const nlohmann::json& result);
};

}  // namespace vtx
