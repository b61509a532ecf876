/*
 * Puts the type's name into the message handed to std::runtime_error.
 */
#include "framework/stats/custom_stat_exception.h"

#include <fmt/format.h>

namespace vtx {

CustomStatException::CustomStatException(const StatType& type)
    : std::runtime_error(fmt::format("Given Type: {0} is NOT numerical", type.name)) {}

}  // namespace vtx
