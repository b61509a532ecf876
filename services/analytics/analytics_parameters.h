#pragma once
// The parameters of one analytics event: nothing, or an object whose entries
// keep the order they were added in (the design event takes the first four).
#include <optional>

#include <nlohmann/json.hpp>

namespace vtx {

using AnalyticsParameters = std::optional<nlohmann::ordered_json>;

}  // namespace vtx
