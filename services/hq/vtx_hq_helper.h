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

  // True when the text is a JSON object with a return code of 0 (a number or
  // the text of one). `result` is the parsed object (null when the text is
  // not a JSON object), also on failure.
  static bool GetServerResult(std::string_view response, nlohmann::json& result);
  // The return code of a parsed answer; nothing when it has none that reads
  // as an integer.
  static std::optional<long long> ReturnCode(const nlohmann::json& result);
};

}  // namespace vtx
